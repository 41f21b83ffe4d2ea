#include "os/launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "os/paths.h"

namespace os {
namespace {

std::function<void(const std::string&, const std::vector<std::string>&)> hook;

// Whether `path` is a program the system can start: a regular file that may be executed and
// begins as an executable or a script does. Only its first bytes are read, without blocking.
bool is_program(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0 &&
              (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    char magic[4] = {};
    if (ok) ok = read(fd, magic, sizeof magic) >= 2;
    close(fd);
    // "MZ": a DOS or Windows launcher, which a system handler (binfmt_misc) may run.
    return ok && (std::memcmp(magic,
                              "\x7f"
                              "ELF",
                              4) == 0 ||
                  std::memcmp(magic, "#!", 2) == 0 || std::memcmp(magic, "MZ", 2) == 0);
}

}  // namespace

void set_launcher_hook(std::function<void(const std::string&, const std::vector<std::string>&)> h) {
    hook = std::move(h);
}

void start_launcher(const std::string& first, const std::string& second, const std::function<void()>& handing_over) {
    std::string path = resolve_path("kovel.exe");
    if (path.find('/') == std::string::npos) path = "./" + path;  // never searched on PATH
    std::vector<std::string> args = {"kovel.exe", first, second};
    if (hook) {
        if (handing_over) handing_over();
        hook(path, args);
        return;
    }
    if (!is_program(path)) return;
    if (handing_over) handing_over();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
}

}  // namespace os
