/*
 * Settles where the program works and what it speaks before a subcommand does its task. prepare
 * runs first: it notes the starting directory, moves into the module directory, then loads
 * configuration, catalogues and models in that order. Later steps lean on earlier ones: user_path
 * needs the starting directory, and message needs the loaded catalogues. Failures leave as Failure
 * with an exit status.
 */
#include "cli/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "message_names.h"
#include "os/data_file.h"
#include "os/paths.h"
#include "os/program_files.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace cli {

namespace {

bool is_directory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone: "/a/KVX" gives "/a", "/KVX" gives "/", and "KVX" gives ".".
std::string parent_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    // A text of blanks alone ends here, since substr would throw on a start of npos. Otherwise "
    // ab " has its first letter at 2 and its last at 3, which gives a length of 2.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The largest access-word file: one short line.
constexpr size_t ACCESS_WORD_FILE_MAX = 256;

}  // namespace

std::string find_module_directory(const std::string& suite) {
    if (!suite.empty()) return os::resolve_path(suite + "/KVX");
    return os::installed_data_directory();
}

void prepare(Environment& env, const CommonOptions& options) {
    char cwd[PATH_MAX];
    // Must be noted before the chdir below, and before user_path resolves --suite against it.
    env.start_dir = getcwd(cwd, sizeof cwd) ? cwd : ".";
    env.module_dir = find_module_directory(options.suite.empty() ? "" : user_path(env, options.suite));
    if (env.module_dir.empty())
        throw Failure{EXIT_FILE,
                      "the data files of this program are not found beside it (reinstall the package, "
                      "or name a suite with --suite DIR)"};
    if (!is_directory(env.module_dir)) throw Failure{EXIT_FILE, shown(env.module_dir) + ": no module directory"};
    if (chdir(env.module_dir.c_str()) != 0)
        throw Failure{EXIT_FILE, shown(env.module_dir) + ": " + std::strerror(errno)};
    env.suite_dir = parent_of(env.module_dir);

    // The configuration of the suite; without one, a line on port 1 at 9600 bit/s, 1 stop bit.
    env.config = ConfigRecord{};
    // Set before the file is read, so these values stand when no usable configuration is found.
    env.config.port_number = 1;
    env.config.line_speed = 9600;
    env.config.stop_bits = 1;
    env.config.language = 'I';
    os::FileBytes cfg = os::read_data_file(os::resolve_path(env.suite_dir + "/varodine.cfg"), 64);
    // A file that is shorter than 64 bytes is not taken even in part. Without --suite it is passed
    // over and the defaults stay; with --suite any fault but a missing file ends the program.
    if (cfg.ok() && cfg.bytes.size() == 64) {
        config_from_bytes(cfg.bytes.data(), env.config);
        env.have_config = true;
    } else if (!options.suite.empty() && cfg.fault != os::FileFault::missing) {
        throw Failure{EXIT_FILE, "varodine.cfg: " + (cfg.ok() ? std::string("not 64 bytes")
                                                              : os::file_fault_text(cfg.fault, cfg.system_error))};
    }
    // Follows the configuration because --language overrides its language; just the first letter
    // of the option counts.
    env.language = options.language.empty() ? env.config.language : options.language[0];

    // Until both catalogues are loaded, message has no text to give, so the failures up to this
    // point carry fixed English wording.
    auto [program_name, device_name] = text::catalog_names(env.language);
    for (auto [name, catalog] :
         {std::pair{program_name, &text::program_catalog}, {device_name, &text::device_catalog}}) {
        std::string reason;
        text::CatalogLoad load = text::read_catalog(os::resolve_path(name), *catalog, &reason);
        if (load != text::CatalogLoad::ok)
            throw Failure{EXIT_FILE, std::string(name) + ": " + (reason.empty() ? "damaged" : reason)};
    }
    SelectionFailure failure = read_model_list(env.database, MODEL_DATABASE, true, env.models);
    if (failure == SelectionFailure::database_missing || failure == SelectionFailure::database_damaged)
        throw Failure{EXIT_FILE, database_fault_text(MODEL_DATABASE, failure == SelectionFailure::database_missing
                                                                         ? DatabaseOpen::missing
                                                                         : DatabaseOpen::damaged)};
    if (failure == SelectionFailure::no_memory) throw Failure{EXIT_FILE, message(msg::NO_MEMORY)};
}

// An empty path stays empty, so callers can still tell that none was given. With a start in /work,
// "a.AJS" becomes "/work/a.AJS"; without this it would be sought in the module directory.
std::string user_path(const Environment& env, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return env.start_dir + "/" + path;
}

// The blanks are cut from the CP437 bytes first, then the rest is converted.
std::string message(int number) { return text::cp437_to_utf8(trimmed(text::program_text(number))); }
std::string device_message(int number) { return text::cp437_to_utf8(trimmed(text::device_text(number))); }
std::string cp437_text(const std::string& cp437) { return text::cp437_to_utf8(cp437); }
std::string shown(const std::string& bytes) { return text::terminal_text(bytes); }

// A named file decides alone: if it cannot be read the command fails, and if its first line is
// empty the word is empty. The environment variable is consulted only when no file was named.
std::string access_word(const Environment& env, const CommonOptions& options) {
    if (!options.access_word_file.empty()) {
        std::string path = user_path(env, options.access_word_file);
        os::FileBytes file = os::read_data_file(path, ACCESS_WORD_FILE_MAX);
        if (!file.ok())
            throw Failure{EXIT_FILE,
                          shown(options.access_word_file) + ": " + os::file_fault_text(file.fault, file.system_error)};
        std::string word(file.bytes.begin(), file.bytes.end());
        // Cuts at the first CR or LF, so "abc\r\n" gives "abc". Without a line end the whole text
        // is kept, and blanks are part of the word.
        word = word.substr(0, word.find_first_of("\r\n"));
        return word;
    }
    const char* variable = std::getenv("TELVARA_ACCESS_WORD");
    // getenv gives null for an unset variable, and a string must not be built from null.
    return variable ? variable : "";
}

}  // namespace cli
