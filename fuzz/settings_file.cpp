// Arbitrary bytes as a settings file, loaded as the settings menu loads one: through the data-file
// reader into the KVX groups "G" and "P", with the error window of a model that does not match
// (its key wait answered at once). Runs in a module directory of its own made from the build's
// data files (fuzz/run starts the target in the build directory).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "kit/screen.h"
#include "settings/settings_files.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// A screen nobody looks at, whose keyboard always answers Esc.
class NullBackend : public kit::Backend {
public:
    bool colour_display() const override { return true; }
    void present(const kit::Grid&) override {}
    int read_key() override { return kit::keys::ESC; }
    bool key_waiting() override { return false; }
    void restore(bool) override {}
};

std::string made_directory;

// The module directory goes when the run ends.
void remove_module_directory() {
    for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP", "ajs/FUZZ.AJS"})
        unlink((made_directory + "/" + name).c_str());
    rmdir((made_directory + "/ajs").c_str());
    rmdir(made_directory.c_str());
}

std::string module_directory() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) std::abort();
    std::string data = std::string(cwd) + "/suite/KVX/";
    std::string dir = "/tmp/fuzz-settings-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    made_directory = dir;
    std::atexit(remove_module_directory);
    mkdir((dir + "/ajs").c_str(), 0755);
    for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP"}) {
        std::string from = data + name;
        if (access(from.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "settings_file: %s is missing; run the target from the build directory\n", from.c_str());
            std::abort();
        }
        symlink(from.c_str(), (dir + "/" + name).c_str());
    }
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullBackend screen;
    static const std::string dir = [] {
        std::string d = module_directory();
        if (chdir(d.c_str()) != 0) std::abort();
        kit::set_backend(&screen);
        text::load_catalogs('I');
        return d;
    }();
    FILE* f = std::fopen("ajs/FUZZ.AJS", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<GroupRecord*> groups = {find_group('G'), find_group('P')};
    SettingsFiles files;
    std::strcpy(files.current_name, "FUZZ.AJS");
    ModelNameCopy model = "KVX1*0*A";
    kit::OwnedWindow menu(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
    load_settings_file(files, model, menu, groups);
    return 0;
}
