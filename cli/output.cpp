// Where a subcommand's text goes: standard output or a file, saved the way every file is.
#include <cstdio>

#include "cli/commands.h"
#include "message_names.h"
#include "os/save_file.h"

namespace cli {

// Compares spellings only; another path that leads to the same place is treated as an ordinary
// file.
bool is_standard_output(const std::string& path) {
    return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" || path == "/proc/self/fd/1";
}

void put_standard_output(std::string_view bytes) {
    std::fflush(stdout);
    // Both calls are checked: fwrite may only fill the buffer, and a full disk or closed pipe then
    // shows at the flush.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        throw Failure{EXIT_FILE, "-: " + message(msg::FILE_INCOMPLETE)};
}

void save_text(const std::string& path, const std::string& shown_name, const std::string& text) {
    // Tests the name as typed and the resolved path, so "-" is recognised whatever user_path made
    // of it.
    if (is_standard_output(shown_name) || is_standard_output(path)) return put_standard_output(text);
    os::SaveOutcome saved = os::save_file(path, text.data(), text.size());
    if (!saved.ok())
        throw Failure{EXIT_FILE,
                      shown(shown_name) + ": " + message(msg::FILE_INCOMPLETE) + ": " + os::save_fault_text(saved)};
}

void put_output(const Environment& env, const std::string& path, const std::string& text) {
    // No path means standard output, decided before user_path sees the empty string.
    if (path.empty()) return put_standard_output(text);
    save_text(user_path(env, path), path, text);
}

}  // namespace cli
