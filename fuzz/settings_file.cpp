// Arbitrary bytes as a settings file, loaded as the settings menu loads one: through the data-file
// reader into the KVX groups "G" and "P", with the error window of a model that does not match
// (its key wait answered at once); then every value the file put there is checked by its rule and
// told as a write's refusal tells it (the bytes a file holds, however wrong). Runs in a module directory of its own
// made from the build's data files (fuzz/run starts the target in the build directory).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/value_check.h"
#include "fuzz/module_directory.h"
#include "kit/screen.h"
#include "screen/window_library.h"
#include "settings/screens/settings_file_dialogs.h"
#include "text/catalog.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::enter_module_directory("settings", "ajs");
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
    for (GroupRecord* g : groups)
        for (const RuleFault& fault : check_group_rules(*g, "KVX1201A")) {
            std::string line = rule_fault_line(fault, "KVX1201A");
            if (line.empty()) std::abort();  // every fault is told
        }
    return 0;
}
