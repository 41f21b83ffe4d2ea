// telvara-config: lays out a suite for the program, shows a suite's configuration and changes it.
//
//   telvara-config suite DIR [--port N] [--port-device DEV] [--speed S] [--stop-bits N]
//                  [--language E|I] --read-word W --full-word W [--modem TEXT] [--display C|M]
//   telvara-config show FILE
//   telvara-config set FILE [the same options]
//   telvara-config refresh DIR
//
// Every value is checked against its field before anything is written: a value that does not fit
// is refused with its reason (status 1) and no file changes; a bad command line gives status 2.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/config_text.h"
#include "curves/curve_file.h"
#include "link/relay_link.h"
#include "os/data_file.h"
#include "os/data_version.h"
#include "os/paths.h"
#include "os/program_files.h"
#include "os/save_file.h"
#include "records/record_files.h"
#include "settings/settings_files.h"
#include "telvara_version.h"
#include "text/catalog.h"
#include "text/shown_text.h"

namespace {

const char USAGE[] =
    "usage: telvara-config suite DIR [--port N] [--port-device DEV] [--speed S] [--stop-bits N]\n"
    "                     [--language E|I] --read-word W --full-word W [--modem TEXT] [--display C|M]\n"
    "       telvara-config refresh DIR\n"
    "       telvara-config show FILE\n"
    "       telvara-config set FILE [--port N] [--port-device DEV] [--speed S] [--stop-bits N]\n"
    "                     [--language E|I] [--read-word W] [--full-word W] [--modem TEXT] [--display C|M]\n"
    "       telvara-config --help | --version\n";

const char HELP[] =
    "telvara-config lays out a suite directory for telvara, shows its configuration and changes it.\n"
    "\n"
    "  suite DIR      makes DIR a suite: its configuration varodine.cfg, the module directory KVX/\n"
    "                 with this installation's data files, the settings (ajs/), curve (crv/) and\n"
    "                 record directories, and with --port-device the entry COM<N> for the port.\n"
    "                 A DIR that already has a configuration is left as it is (use set).\n"
    "  refresh DIR    brings the data files of the suite DIR (KVX/) up to those of this\n"
    "                 installation, after a newer package, and says which it replaced; the\n"
    "                 configuration, the port entries and every settings, curve and record file\n"
    "                 stay as they are.\n"
    "  show FILE      prints the configuration FILE field by field; the access words are masked.\n"
    "  set FILE ...   changes the fields named by the options in FILE and keeps the others;\n"
    "                 --port-device makes the suite's COM<N> beside FILE name DEV.\n"
    "\n"
    "  --port N          serial port number, 1 to 35 (default 1)\n"
    "  --port-device DEV the device port N means: a serial device such as /dev/ttyUSB0 (COM<N> is\n"
    "                    made a link to it), or tcp:HOST:PORT for a device server (a text file;\n"
    "                    rfc2217:HOST:PORT for one that speaks telnet's COM-PORT option)\n"
    "  --speed S         line speed in bit/s, 10 to 65535 (default 9600)\n"
    "  --stop-bits N     1 or 2 (default 1)\n"
    "  --language L      E Spanish (default), I English (C is Spanish too)\n"
    "  --read-word W     the access word for reading only, 1 to 7 characters\n"
    "  --full-word W     the access word for full access, 1 to 7 characters; its digits are also\n"
    "                    the relay's access code\n"
    "  --modem TEXT      sent on the line first in run mode 3, at most 26 characters\n"
    "  --display C|M     colour or monochrome\n"
    "\n"
    "Then start the program from the module directory: cd DIR/KVX && telvara WORD 4\n"
    "(run mode 4: a relay on a direct line; 1: offline; 3: through a modem).\n"
    "Exit status: 0 done, 1 a value refused or a file that cannot be written (nothing written),\n"
    "2 a bad command line.\n";

constexpr const char* CONFIG_NAME = "varodine.cfg";
constexpr const char* MODULE_NAME = "KVX";
// The largest configuration file read: the program reads its first 64 bytes, the rest is kept.
constexpr size_t CONFIG_FILE_MAX = 1 << 16;
// The largest data file copied into a suite (the catalogues and the model database are far smaller).
constexpr size_t DATA_FILE_MAX = 16 << 20;
// The longest tcp: text a port entry holds.
constexpr size_t TCP_ENTRY_MAX = 256;
// The configuration's speed field is 16 bits wide.
constexpr unsigned CONFIG_MAX_SPEED = 65535;

std::string shown(std::string_view s) { return text::terminal_text(s); }

// For a command line that can't be understood: prints the usage and ends with status 2. A value
// that is understood but doesn't fit goes to refuse instead, with status 1.
[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "telvara-config: %s\n%s", shown(message).c_str(), USAGE);
    std::exit(2);
}

// Never returns, so the code after a check can rely on the value having passed.
[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "telvara-config: %s; nothing written\n", shown(message).c_str());
    std::exit(1);
}

// What a failed write leaves, said after its reason.
constexpr const char* NOTHING_WRITTEN = "nothing written";
// These texts are chosen by the caller of cannot_write, which knows how far the work had got.
constexpr const char* SUITE_INCOMPLETE = "the suite is not complete (no configuration was written)";
constexpr const char* ENTRY_NOT_CHANGED = "the configuration was changed, the port entry was not";

// Ends with status 1. `left` tells the user what state the failed write leaves behind. Where a
// further system call comes before this one, the caller has to save errno first.
[[noreturn]] void cannot_write(const std::string& path, const std::string& why, const char* left) {
    std::fprintf(stderr, "telvara-config: cannot write %s: %s; %s\n", shown(path).c_str(), shown(why).c_str(), left);
    std::exit(1);
}

// The options as typed; each is checked against its field when it is applied.
struct Options {
    std::optional<std::string> port, port_device, speed, stop_bits, language, read_word, full_word, modem, display;
};

Options parse_options(int argc, char** argv, int first) {
    Options o;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string>* field = nullptr;
        if (arg == "--port")
            field = &o.port;
        else if (arg == "--port-device")
            field = &o.port_device;
        else if (arg == "--speed")
            field = &o.speed;
        else if (arg == "--stop-bits")
            field = &o.stop_bits;
        else if (arg == "--language")
            field = &o.language;
        else if (arg == "--read-word")
            field = &o.read_word;
        else if (arg == "--full-word")
            field = &o.full_word;
        else if (arg == "--modem")
            field = &o.modem;
        else if (arg == "--display")
            field = &o.display;
        else
            usage_error("unknown option '" + arg + "'");
        if (i + 1 >= argc) usage_error(arg + " needs a value");
        *field = argv[++i];
    }
    return o;
}

// The whole text must be one decimal number. from_chars takes no leading blank and no '+', stops
// early at "12x" and reports overflow; these all give no value. "-5" does parse, so callers test
// the lower bound too.
std::optional<long> whole_number(const std::string& text) {
    long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Accepts ASCII 0x20 to 0x7E, with the blank itself only if `blanks` is set. Accented letters in
// UTF-8 consist of bytes above 0x7E and are refused. An empty text passes, so a caller that needs
// content must test for it.
bool printable(std::string_view s, bool blanks) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E || (!blanks && c == ' ')) return false;
    return true;
}

// An access word into its 8-byte field; the word itself is never quoted back.
void put_word(const char* option, const std::string& w, char (&field)[8]) {
    if (w.empty()) refuse(std::string(option) + " cannot be empty: an empty word matches an empty argument");
    if (w.size() >= sizeof field)
        refuse(std::string(option) + " takes at most 7 characters (this one has " + std::to_string(w.size()) + ")");
    if (!printable(w, false))
        refuse(std::string(option) +
               " takes letters, digits and signs only (no blanks, control or accented characters)");
    std::memset(field, 0, sizeof field);
    std::memcpy(field, w.data(), w.size());
}

// Whether `dir` holds both catalogues of `language`, whatever the case of their names.
bool has_catalogues(const std::string& dir, char language) {
    auto [program, device] = text::catalog_names(language);
    for (const char* name : {program, device}) {
        struct stat st {};
        if (stat(os::resolve_path(dir + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    }
    return true;
}

// Applies the options to `c`, refusing the first value that does not fit. `catalogues` is the
// module directory whose catalogues the language must have ("" when there is none to look at).
void apply(const Options& o, ConfigRecord& c, const std::string& catalogues) {
    if (o.port) {
        auto n = whole_number(*o.port);
        if (!n || *n < 1 || *n > LINK_PORTS)
            refuse("--port " + *o.port + ": the port number must be a whole number from 1 to " +
                   std::to_string(LINK_PORTS));
        c.port_number = uint16_t(*n);
    }
    if (o.speed) {
        auto n = whole_number(*o.speed);
        if (!n) refuse("--speed " + *o.speed + ": the speed must be a whole number of bit/s");
        if (*n < long(LINK_MIN_SPEED) || *n > long(LINK_MAX_SPEED))
            refuse("--speed " + *o.speed + ": the line runs at " + std::to_string(LINK_MIN_SPEED) + " to " +
                   std::to_string(LINK_MAX_SPEED) + " bit/s");
        if (*n > long(CONFIG_MAX_SPEED))
            refuse("--speed " + *o.speed + ": the configuration holds speeds up to " +
                   std::to_string(CONFIG_MAX_SPEED) + " bit/s (a 16-bit field)");
        c.line_speed = uint16_t(*n);
    }
    if (o.stop_bits) {
        if (*o.stop_bits != "1" && *o.stop_bits != "2")
            refuse("--stop-bits " + *o.stop_bits + ": the line takes 1 or 2 stop bits");
        c.stop_bits = uint16_t((*o.stop_bits)[0] - '0');
    }
    if (o.language) {
        const std::string& l = *o.language;
        char letter = l.size() == 1 ? char(std::toupper(static_cast<unsigned char>(l[0]))) : 0;
        if (letter != 'E' && letter != 'C' && letter != 'I')
            refuse("--language " + l + ": the languages are E (Spanish; C is Spanish too) and I (English)");
        if (!catalogues.empty() && !has_catalogues(catalogues, letter)) {
            auto [program, device] = text::catalog_names(letter);
            refuse("--language " + l + ": " + catalogues + " has no catalogues " + program + " and " + device);
        }
        c.language = letter;
    }
    if (o.read_word) put_word("--read-word", *o.read_word, c.read_word);
    if (o.full_word) put_word("--full-word", *o.full_word, c.full_word);
    if (o.modem) {
        if (o.modem->size() >= sizeof c.modem_string)
            refuse("--modem takes at most " + std::to_string(sizeof c.modem_string - 1) + " characters (this one has " +
                   std::to_string(o.modem->size()) + ")");
        if (!printable(*o.modem, true))
            refuse("--modem takes printable characters only (no control or accented characters)");
        std::memset(c.modem_string, 0, sizeof c.modem_string);
        std::memcpy(c.modem_string, o.modem->data(), o.modem->size());
    }
    if (o.display) {
        const std::string& d = *o.display;
        char letter = d.size() == 1 ? char(std::toupper(static_cast<unsigned char>(d[0]))) : 0;
        if (letter != 'C' && letter != 'M') refuse("--display " + d + ": the display is C (colour) or M (monochrome)");
        c.display_kind = letter;
    }
    if (std::strncmp(c.read_word, c.full_word, sizeof c.read_word) == 0 && c.read_word[0] != '\0')
        refuse("the read word and the full word are the same: the read word would give full access");
}

// Whether `dev` names a device server: "tcp:HOST:PORT" (raw) or "rfc2217:HOST:PORT" (telnet).
bool is_server_entry(const std::string& dev) { return dev.rfind("tcp:", 0) == 0 || dev.rfind("rfc2217:", 0) == 0; }

// A device server's entry "tcp:HOST:PORT" or "rfc2217:HOST:PORT", or why it is not one.
std::string tcp_entry_fault(const std::string& entry) {
    std::string rest = entry.substr(entry.find(':') + 1);
    size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0) return "a device server is named tcp:HOST:PORT or rfc2217:HOST:PORT";
    std::string host = rest.substr(0, colon), port = rest.substr(colon + 1);
    for (unsigned char ch : host)
        if (!std::isalnum(ch) && ch != '.' && ch != '-' && ch != '_')
            return "the host of a device server is a name or an IPv4 address";
    auto n = whole_number(port);
    if (!n || *n < 1 || *n > 65535) return "the TCP port of a device server is a number from 1 to 65535";
    if (entry.size() > TCP_ENTRY_MAX) return "the device server's name is too long";
    return {};
}

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::string system_words(int error) { return std::strerror(error); }

// The directories the program keeps its files in, under the module directory.
std::vector<std::string> module_subdirectories() {
    std::vector<std::string> dirs;
    for (const char* d : {SETTINGS_DIRECTORY, CURVE_DIRECTORY}) dirs.push_back(os::unix_path(d));
    std::set<std::string> seen;
    // Several record kinds may share a directory; `seen` lists it once, at its first kind. Kind 0
    // is left out.
    for (uint16_t kind = 1; kind < std::size(RECORD_EXTENSIONS); ++kind) {
        std::string dir = record_directory(kind);
        if (!dir.empty() && seen.insert(dir).second) dirs.push_back(dir);
    }
    // A closing slash is dropped, so the callers can join the names with slashes of their own.
    for (std::string& d : dirs)
        if (!d.empty() && d.back() == '/') d.pop_back();
    return dirs;
}

void make_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return;
    int error = errno;
    struct stat st {};
    if (error == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return;
    cannot_write(path, error == EEXIST ? "it exists and is not a directory" : system_words(error), SUITE_INCOMPLETE);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Checks the device a port entry is to name; true for a device server (tcp:HOST:PORT).
bool check_port_device(const std::string& dev) {
    if (is_server_entry(dev)) {
        std::string fault = tcp_entry_fault(dev);
        if (!fault.empty()) refuse("--port-device " + dev + ": " + fault);
        return true;
    }
    if (dev.empty() || dev[0] != '/')
        refuse("--port-device " + dev +
               ": give the device's full path, e.g. /dev/ttyUSB0, or tcp:HOST:PORT or rfc2217:HOST:PORT");
    struct stat st {};
    if (stat(dev.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
        refuse("--port-device " + dev + ": it is not a serial device (a character device)");
    if (stat(dev.c_str(), &st) != 0)
        std::fprintf(stderr, "telvara-config: note: %s is not there now; plug the adapter in before a run\n",
                     shown(dev).c_str());
    return false;
}

// Makes `entry` (a suite's COM<N>) name `dev`: a symbolic link to a device, or a text file naming
// a device server. An entry already there (a link or such a file) is replaced whole: the new one
// is made beside it and renamed over it.
void write_port_entry(const std::string& entry, const std::string& dev, bool tcp, const char* left) {
    if (tcp) {
        std::string text = dev + "\n";
        struct stat st {};
        // The save replaces regular files only; a link in the way goes first.
        if (lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && unlink(entry.c_str()) != 0)
            cannot_write(entry, system_words(errno), left);
        os::SaveOutcome saved = os::save_file(entry, text.data(), text.size());
        if (!saved.ok()) cannot_write(entry, os::save_fault_text(saved), left);
        return;
    }
    std::string temporary = entry + ".telvara-new";
    unlink(temporary.c_str());
    if (symlink(dev.c_str(), temporary.c_str()) != 0) cannot_write(entry, system_words(errno), left);
    if (rename(temporary.c_str(), entry.c_str()) != 0) {
        int error = errno;
        unlink(temporary.c_str());
        cannot_write(entry, system_words(error), left);
    }
}

// What a copy of the installed data files did with one of them.
enum class DataCopy { added, replaced, unchanged };
struct CopiedFile {
    std::string name;
    DataCopy what;
};

// Copies every data file of the installation (`data`) into the module directory `module`, each
// saved whole in the place of the module's file of that name (whatever the case of its name), and
// says what it did with each, in name order. A failure ends the program, saying `left` after it.
std::vector<CopiedFile> copy_data_files(const std::string& data, const std::string& module, const char* left) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(data, ec))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    if (ec) cannot_write(module, "cannot list " + data + ": " + ec.message(), left);
    std::sort(names.begin(), names.end());
    std::vector<CopiedFile> copied;
    for (const std::string& name : names) {
        const std::string from = data + "/" + name, to = os::resolve_path(module + "/" + name);
        if (same_file(from, to)) {  // the build's own suite holds the data files already
            copied.push_back({name, DataCopy::unchanged});
            continue;
        }
        os::FileBytes bytes = os::read_data_file(from, DATA_FILE_MAX);
        if (!bytes.ok()) refuse("cannot read " + from + ": " + os::file_fault_text(bytes.fault, bytes.system_error));
        os::FileBytes old = os::read_data_file(to, DATA_FILE_MAX);
        if (old.ok() && old.bytes == bytes.bytes) {
            copied.push_back({name, DataCopy::unchanged});
            continue;
        }
        os::SaveOutcome saved = os::save_file(to, bytes.bytes.data(), bytes.bytes.size());
        if (!saved.ok()) cannot_write(to, os::save_fault_text(saved), left);
        copied.push_back({name, old.fault == os::FileFault::missing ? DataCopy::added : DataCopy::replaced});
    }
    return copied;
}

// The data files of this installation, or the refusal that there are none.
std::string installed_data() {
    std::string data = os::installed_data_directory();
    if (data.empty()) {
        std::string bin = os::program_directory();
        refuse("the data files of this installation are missing (looked for " + bin + "/../share/telvara/" +
               MODULE_NAME + " and " + bin + "/suite/" + MODULE_NAME + ")");
    }
    return data;
}

// The values a new suite has for options left out. The rest starts as zero, so the modem text and
// both access words are empty until apply fills them; lay_out_suite insists on the words before it
// uses this record.
ConfigRecord default_record() {
    ConfigRecord c{};
    c.language = 'E';
    c.port_number = 1;
    c.line_speed = 9600;
    c.stop_bits = 1;
    c.display_kind = 'C';
    return c;
}

int lay_out_suite(const std::string& dir, const Options& o) {
    if (!o.read_word || !o.full_word) usage_error("a suite needs its access words: --read-word W --full-word W");
    std::string data = installed_data();
    ConfigRecord c = default_record();
    apply(o, c, data);
    const std::string config = dir + "/" + CONFIG_NAME;
    if (exists(config)) refuse(config + " exists: change it with telvara-config set " + config);
    const std::string entry = dir + "/COM" + std::to_string(c.port_number);
    const bool tcp = o.port_device && check_port_device(*o.port_device);
    if (o.port_device && exists(entry)) refuse(entry + " exists: remove it first or leave out --port-device");

    // Everything fits: lay the suite out. The configuration comes last, so that a suite cut short
    // can be laid out again.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) cannot_write(dir, ec.message(), NOTHING_WRITTEN);
    const std::string module = dir + "/" + MODULE_NAME;
    make_directory(module);
    for (const std::string& sub : module_subdirectories()) make_directory(module + "/" + sub);
    int copied = int(copy_data_files(data, module, SUITE_INCOMPLETE).size());
    if (o.port_device) write_port_entry(entry, *o.port_device, tcp, SUITE_INCOMPLETE);
    uint8_t bytes[64];
    config_to_bytes(c, bytes);
    os::SaveOutcome saved = os::save_file(config, bytes, sizeof bytes);
    if (!saved.ok()) cannot_write(config, os::save_fault_text(saved), SUITE_INCOMPLETE);

    std::printf("telvara-config: laid out the suite %s (%d data files in %s/)\n", shown(dir).c_str(), copied,
                MODULE_NAME);
    if (o.port_device)
        std::printf("  port %u is %s -> %s\n", c.port_number, shown(entry).c_str(), shown(*o.port_device).c_str());
    else
        std::printf("  port %u is /dev/ttyS%u (make %s a link to another device)\n", c.port_number, c.port_number - 1u,
                    shown(entry).c_str());
    std::printf("start the program with:  cd %s/%s && telvara WORD 4\n", shown(dir).c_str(), MODULE_NAME);
    return 0;
}

// Brings the data files of the suite `dir` up to those of this installation: each one replaced
// whole (or added), every other file of the suite left as it is, the module's directories made
// where a newer layout has more. Says what it did with each file.
int refresh_suite(const std::string& dir) {
    std::string data = installed_data();
    const std::string module = os::resolve_path(dir + "/" + MODULE_NAME);
    struct stat st {};
    if (stat(module.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        refuse(dir + " is not a suite: it has no module directory " + MODULE_NAME +
               "/ (lay one out with telvara-config suite)");
    const char* left = "the suite's other files are as they were";
    std::vector<unsigned> before = os::data_version(module);
    std::vector<std::string> made;
    for (const std::string& sub : module_subdirectories()) {
        std::string path = os::resolve_path(module + "/" + sub);
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        make_directory(path);
        made.push_back(sub + "/");
    }
    std::vector<CopiedFile> copied = copy_data_files(data, module, left);
    std::string was = before.empty() ? "of no version" : "of version " + os::version_text(before);
    std::string now = os::version_text(os::data_version(data));
    std::printf("telvara-config: brought the data files of %s/%s/ (%s) up to those of %s (version %s):\n",
                shown(dir).c_str(), MODULE_NAME, was.c_str(), shown(data).c_str(),
                now.empty() ? "unknown" : now.c_str());
    for (DataCopy what : {DataCopy::replaced, DataCopy::added, DataCopy::unchanged}) {
        std::string names;
        for (const CopiedFile& f : copied)
            if (f.what == what) names += " " + shown(f.name);
        if (names.empty()) continue;
        const char* label = what == DataCopy::replaced ? "replaced "
                            : what == DataCopy::added  ? "added    "
                                                       : "unchanged";
        std::printf("  %s%s\n", label, names.c_str());
    }
    if (!made.empty()) {
        std::string names;
        for (const std::string& m : made) names += " " + m;
        std::printf("  made     %s\n", names.c_str());
    }
    std::printf("  kept: the configuration, the port entries and every other file of the suite\n");
    return 0;
}

// What the port entry COM<N> of the configuration's directory leads to, or "".
std::string port_entry_text(const std::string& dir, unsigned port) {
    std::string entry = os::resolve_path(dir + "/COM" + std::to_string(port));
    struct stat st {};
    if (lstat(entry.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) {
        char target[4096];
        ssize_t n = readlink(entry.c_str(), target, sizeof target - 1);
        return "COM" + std::to_string(port) + " -> " + (n > 0 ? std::string(target, size_t(n)) : "?");
    }
    if (S_ISREG(st.st_mode)) {
        os::FileBytes b = os::read_data_file(entry, TCP_ENTRY_MAX);
        std::string text(b.bytes.begin(), b.bytes.end());
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return "COM" + std::to_string(port) + " holds " + (b.ok() ? text : "(cannot be read)");
    }
    return "COM" + std::to_string(port) + " (a device)";
}

int show(const std::string& path) {
    // Only the start of the file is read, so a longer file is shown by its first 64 bytes and a
    // shorter one is caught by the size test below.
    os::FileBytes file = os::read_data_file_start(path, 64);
    if (!file.ok()) {
        std::fprintf(stderr, "telvara-config: cannot read %s: %s\n", shown(path).c_str(),
                     os::file_fault_text(file.fault, file.system_error).c_str());
        return 1;
    }
    if (file.bytes.size() != 64) {
        std::fprintf(stderr, "telvara-config: %s is not a configuration: it has %zu bytes, a configuration 64\n",
                     shown(path).c_str(), file.bytes.size());
        return 1;
    }
    ConfigRecord c{};
    config_from_bytes(file.bytes.data(), c);
    std::string entry;
    // The number comes from a file and may be anything. Outside the valid ports no entry is looked
    // up, and describe_config gets an empty text.
    if (c.port_number >= 1 && c.port_number <= LINK_PORTS) {
        // The part before the last slash: "suite/varodine.cfg" gives "suite", a bare name gives
        // ".", and "/varodine.cfg" gives an empty text, which the next line turns into "/".
        std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
        entry = port_entry_text(dir.empty() ? "/" : dir, c.port_number);
    }
    std::printf("%s\n", shown(path).c_str());
    for (const std::string& line : describe_config(c, entry)) std::printf("  %s\n", line.c_str());
    return 0;
}

int change(const std::string& path, const Options& o) {
    os::FileBytes file = os::read_data_file(path, CONFIG_FILE_MAX);
    if (!file.ok()) refuse("cannot read " + path + ": " + os::file_fault_text(file.fault, file.system_error));
    if (file.bytes.size() < 64)
        refuse(path + " is not a configuration: it has " + std::to_string(file.bytes.size()) +
               " bytes, a configuration 64");
    ConfigRecord c{};
    config_from_bytes(file.bytes.data(), c);
    // The language must have its catalogues in the suite's module directory beside the file.
    std::string dir = path.find('/') == std::string::npos ? "." : path.substr(0, path.rfind('/'));
    std::string module = os::resolve_path((dir.empty() ? std::string("/") : dir) + "/" + MODULE_NAME);
    struct stat st {};
    std::string catalogues =
        stat(module.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? module : os::installed_data_directory();
    apply(o, c, catalogues);
    // The port entry of the suite beside the file, for the port the file names after the change.
    const std::string entry = (dir.empty() ? std::string() : dir) + "/COM" + std::to_string(c.port_number);
    const bool tcp = o.port_device && check_port_device(*o.port_device);
    if (o.port_device && lstat(entry.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode))
        refuse(entry + " is a device or a directory, not a port entry this program wrote: remove it first");
    config_to_bytes(c, file.bytes.data());
    os::SaveOutcome saved = os::save_file(path, file.bytes.data(), file.bytes.size());
    if (!saved.ok()) cannot_write(path, os::save_fault_text(saved), NOTHING_WRITTEN);
    if (o.port_device) write_port_entry(entry, *o.port_device, tcp, ENTRY_NOT_CHANGED);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage_error("say what to do: suite, refresh, show or set");
    std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        std::fputs(HELP, stdout);
        std::fputs("\n", stdout);
        std::fputs(USAGE, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("telvara-config %s\n", TELVARA_VERSION);
        return 0;
    }
    if (command != "suite" && command != "show" && command != "set" && command != "refresh")
        usage_error("unknown command '" + command + "'");
    if (argc < 3 || argv[2][0] == '\0')
        usage_error(command + " needs a " + (command == "suite" || command == "refresh" ? "directory" : "file"));
    std::string target = argv[2];
    if (command == "show") {
        if (argc > 3) usage_error("show takes one file");
        return show(target);
    }
    if (command == "refresh") {
        if (argc > 3) usage_error("refresh takes one directory");
        return refresh_suite(target);
    }
    Options o = parse_options(argc, argv, 3);
    if (command == "suite") return lay_out_suite(target, o);
    if (argc == 3) usage_error("set needs at least one field to change");
    return change(target, o);
}
