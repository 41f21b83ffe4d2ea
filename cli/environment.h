#pragma once
// What every subcommand of telvara-cli shares: the options that say where the suite, the relay
// and the data files are and which language to speak, what they lead to once settled (the
// configuration, the message catalogues, the model database), and the failure that ends a
// subcommand with its exit status.
#include <cstdint>
#include <string>

#include "config/config.h"
#include "model/model_list.h"

namespace cli {

// Exit statuses.
constexpr int EXIT_DONE = 0;           // done, or equal
constexpr int EXIT_DIFFERENT = 1;      // differences found, or a write that did not verify
constexpr int EXIT_USAGE = 2;          // the command line
constexpr int EXIT_LINE = 3;           // the line or the relay failed
constexpr int EXIT_REFUSED = 4;        // access, the relay's refusal, a model that does not match
constexpr int EXIT_FILE = 5;           // a file that cannot be used
constexpr int EXIT_INCOMPLETE = 6;     // a read that is not complete: the file is not a backup
constexpr int EXIT_INTERRUPTED = 130;  // ended by Ctrl+C (128 + SIGINT), as a shell shows it
constexpr int EXIT_SERVER_CLOSED = 7;  // the device server closed the connection
constexpr int EXIT_JOURNAL = 8;        // the journal cannot be written: nothing sent

// A subcommand that cannot go on: its status and what it says on the error output (UTF-8).
struct Failure {
    int status;
    std::string message;
};

// The options every subcommand takes.
struct CommonOptions {
    std::string suite;             // --suite DIR: the suite (configuration, COM<N>, module directory)
    std::string port;              // --port: a port number of the suite, a device path, tcp:HOST:PORT
    int speed = 0;                 // --speed (0: the configuration's)
    int stop_bits = 0;             // --stop-bits (0: the configuration's)
    int relay = -1;                // --relay N (-1: none given)
    std::string language;          // --language E|I ("": the configuration's)
    std::string access_word_file;  // --access-word-file FILE
    std::string trace;             // --trace FILE
    bool quiet = false;            // --quiet: only what went wrong, and the data asked for
    bool verbose = false;          // --verbose: also the relay's line and model, and each relay's time
    int jobs = 0;                  // fleet --jobs N: lines worked at once (0: fleet_jobs' default)
};

// What the options lead to.
struct Environment {
    std::string start_dir;   // the directory the program was started in
    std::string module_dir;  // where the data files are read from; the current directory from then on
    std::string suite_dir;   // the module directory's parent
    bool have_config = false;
    ConfigRecord config{};  // the suite's configuration (defaults when it has none)
    char language = 'I';
    ModelDatabase database;
    ModelList models;  // the database's models, as a relay's identification finds them
    // A frame trace (--trace) stopped because it could not be written: told on the error output
    // as it closed, and a run that did its work otherwise ends with EXIT_FILE.
    bool trace_failed = false;
};

// The module directory: that of --suite DIR, else the data files that came with the program
// (os::installed_data_directory: an installed tree's, or the build's suite/KVX); "" when neither.
std::string find_module_directory(const std::string& suite);

// Settles the environment: the module directory (made the current directory), the suite's
// configuration, the message catalogues of the language, the model database. Throws Failure.
void prepare(Environment& env, const CommonOptions& options);

// A path the user gave, made absolute against the directory the program was started in.
std::string user_path(const Environment& env, const std::string& path);

// Program message `number` in UTF-8, without the blanks around it.
std::string message(int number);
// Device message `number` in UTF-8, without the blanks around it.
std::string device_message(int number);
// A text of the catalogues' code page (CP437) in UTF-8.
std::string cp437_text(const std::string& cp437);
// A text from outside (a file name, what a relay sent) as the terminal may show it.
std::string shown(const std::string& bytes);

// The access word of a write: the first line of --access-word-file, else TELVARA_ACCESS_WORD;
// never the command line. Empty when neither gives one.
std::string access_word(const Environment& env, const CommonOptions& options);

}  // namespace cli
