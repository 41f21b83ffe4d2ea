/*
 * Answers a request for the help or the version by printing to the stream given, and reports
 * whether the argument was such a request. The help also looks up where the data files and the
 * guide are on this machine, so its last lines depend on the installation.
 */
#include "app/program_usage.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "os/program_files.h"
#include "telvara_version.h"

namespace {

const char HELP[] =
    "telvara reads, edits, saves and writes the settings of KVX protective relays over a serial\n"
    "line, and shows their measurements, on an 80 x 25 terminal screen.\n"
    "\n"
    "It runs as one module of a suite: a suite directory holds the configuration varodine.cfg\n"
    "(port, speed, language, access words) and the module directory KVX/ with the program's data\n"
    "files. Lay one out with telvara-config, e.g. for a USB serial adapter:\n"
    "\n"
    "    telvara-config suite ~/relays --port-device /dev/ttyUSB0 --read-word READ --full-word 1234\n"
    "\n"
    "and start the program from the module directory:\n"
    "\n"
    "    cd ~/relays/KVX && telvara ACCESS-WORD RUN-MODE\n"
    "\n"
    "ACCESS-WORD is the suite's full word (settings may be written to the relay) or its read word.\n"
    "RUN-MODE is 4 for a relay on a direct line, 3 through a modem (the modem text is sent first),\n"
    "1 offline (no relay: the model is picked from a list), 0 to hand back at once. When the user\n"
    "leaves, the program starts the suite's launcher kovel.exe in its place, where there is one.\n"
    "telvara-sim plays a relay on a pseudo-terminal to try it without one.\n"
    "\n"
    "telvara --help prints this, telvara --version the version (each as the only argument).\n";

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// or a path that cannot be reached does not.
bool is_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// `argument` must not be null, as strcmp reads it. Nothing is printed when the result is false, so
// the caller can go on with a normal start.
bool print_program_usage(const char* argument, FILE* out) {
    if (std::strcmp(argument, "--version") == 0) {
        std::fprintf(out, "telvara %s\n", TELVARA_VERSION);
        return true;
    }
    if (std::strcmp(argument, "--help") != 0 && std::strcmp(argument, "-h") != 0) return false;
    // HELP ends with a line end of its own, so the one in the format leaves a blank line before
    // the data files.
    std::fprintf(out, "telvara %s\n\n%s\n", TELVARA_VERSION, HELP);
    std::string data = os::installed_data_directory();
    std::fprintf(out, "Data files of this program: %s\n",
                 data.empty() ? "not found beside it (reinstall the package)" : data.c_str());
    // The path is taken from the program's own directory: from /usr/bin it leads to
    // /usr/share/doc/telvara/guide.md.
    std::string guide = os::program_directory() + "/../share/doc/telvara/guide.md";
    if (is_file(guide))
        std::fprintf(out, "The guide: %s; man telvara.\n", guide.c_str());
    else
        std::fputs("The guide: docs/guide.md of the source tree; man telvara.\n", out);
    return true;
}
