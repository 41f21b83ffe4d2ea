// Where a subcommand's text goes: standard output or a file, saved the way every file is.
#include <cstdio>

#include "cli/commands.h"
#include "os/save_file.h"

namespace cli {

void save_text(const std::string& path, const std::string& shown_name, const std::string& text) {
    os::SaveOutcome saved = os::save_file(path, text.data(), text.size());
    if (!saved.ok()) throw Failure{EXIT_FILE, shown(shown_name) + ": " + message(4) + ": " + os::save_fault_text(saved)};
}

void put_output(const Environment& env, const std::string& path, const std::string& text) {
    if (path.empty() || path == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return;
    }
    save_text(user_path(env, path), path, text);
}

}  // namespace cli
