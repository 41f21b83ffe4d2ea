#pragma once
// For fuzz targets that run a loader with its screens: a module directory of the target's own,
// made from the build's data files (fuzz/run starts the targets in the build directory), and a
// screen nobody looks at whose keyboard always gives one key. The directory goes when the run ends.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/screen.h"
#include "text/catalog.h"

namespace fuzz_support {

class NullBackend : public kit::Backend {
public:
    int answer = kit::keys::ESC;
    bool colour_display() const override { return true; }
    void present(const kit::Grid&) override {}
    int read_key() override { return answer; }
    bool key_waiting() override { return false; }
    void restore(bool) override {}
};

inline std::string& made_directory() {
    static std::string dir;
    return dir;
}

inline void remove_made_directory() {
    std::error_code ignored;
    if (!made_directory().empty()) std::filesystem::remove_all(made_directory(), ignored);
}

// Once per process: makes /tmp/fuzz-NAME-PID holding the window library, the English catalogues
// and an empty `subdirectory`, changes into it, installs the null screen (answering every key wait
// with `answer`) and loads the catalogues.
inline void enter_module_directory(const char* name, const char* subdirectory, int answer = kit::keys::ESC) {
    static NullBackend screen;
    if (!made_directory().empty()) return;
    screen.answer = answer;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) std::abort();
    const std::string data = std::string(cwd) + "/suite/KVX/";
    const std::string dir = std::string("/tmp/fuzz-") + name + "-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    made_directory() = dir;
    std::atexit(remove_made_directory);
    mkdir((dir + "/" + subdirectory).c_str(), 0755);
    for (const char* file : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP"}) {
        const std::string from = data + file;
        if (access(from.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "%s: %s is missing; run the target from the build directory\n", name, from.c_str());
            std::abort();
        }
        if (symlink(from.c_str(), (dir + "/" + file).c_str()) != 0) std::abort();
    }
    if (chdir(dir.c_str()) != 0) std::abort();
    kit::set_backend(&screen);
    text::load_catalogs('I');
}

}  // namespace fuzz_support
