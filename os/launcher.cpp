#include "os/launcher.h"

#include <unistd.h>

#include "os/paths.h"

namespace os {
namespace {
std::function<void(const std::string&, const std::vector<std::string>&)> hook;
}

void set_launcher_hook(std::function<void(const std::string&, const std::vector<std::string>&)> h) {
    hook = std::move(h);
}

void start_launcher(const std::string& first, const std::string& second) {
    std::string path = resolve_path("kovel.exe");
    if (path.find('/') == std::string::npos) path = "./" + path;  // never searched on PATH
    std::vector<std::string> args = {"kovel.exe", first, second};
    if (hook) {
        hook(path, args);
        return;
    }
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
}

}  // namespace os
