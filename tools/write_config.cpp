// Writes the suite's configuration file varodine.cfg from named options, for the demo, the tests
// and users without the suite's launcher:
//
//   write_config --output PATH [--port N] [--speed BPS] [--stop-bits 1|2] [--language E|C|I]
//                [--read-word W] [--full-word W] [--modem TEXT] [--display C|M] [--link-option N]
#include <cstdio>
#include <cstring>
#include <string>

#include "app/config.h"

namespace {

// Prints the reason and the option summary to stderr, then exits with status 2, so callers need no
// path for carrying on; a failed write ends with 1 instead.
[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "write_config: %s\n", why);
    std::fprintf(stderr,
                 "usage: write_config --output PATH [--port N] [--speed BPS] [--stop-bits 1|2]\n"
                 "       [--language E|C|I] [--read-word W] [--full-word W] [--modem TEXT]\n"
                 "       [--display C|M] [--link-option N]\n");
    std::exit(2);
}

// Reads a whole decimal number within lo..hi or ends through usage(). The callers keep hi at 65535
// or less, so the cast at the end loses nothing.
uint16_t word(const char* option, const std::string& v, long lo, long hi) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    // An empty value needs its own test, as strtol gives 0 for it and leaves *end at the
    // terminator. "96x" stops at 'x' and is refused; a number too big for long comes back as
    // LONG_MAX, above hi.
    if (v.empty() || *end || n < lo || n > hi) usage((std::string(option) + " needs a number from " +
                                                      std::to_string(lo) + " to " + std::to_string(hi))
                                                         .c_str());
    return uint16_t(n);
}

// size counts the closing zero, so a 9-byte field takes at most 8 characters.
void text(const char* option, const std::string& v, char* field, size_t size) {
    if (v.size() >= size)
        usage((std::string(option) + " takes at most " + std::to_string(size - 1) + " characters").c_str());
    // Clearing the whole field ends the text with a zero and wipes a longer value left by the same
    // option given earlier.
    std::memset(field, 0, size);
    std::memcpy(field, v.data(), v.size());
}

}  // namespace

int main(int argc, char** argv) {
    // Zeroes the fields that get no default below, so options left out stay 0 or empty.
    ConfigRecord c{};
    c.language = 'E';
    c.port_number = 1;
    c.line_speed = 9600;
    c.stop_bits = 1;
    c.display_kind = 'C';
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        // Every option takes a value, so this must come before argv[++i], which would otherwise
        // read the null pointer at argv[argc].
        if (i + 1 >= argc) usage(("missing value for " + opt).c_str());
        std::string v = argv[++i];
        if (opt == "--output") output = v;
        else if (opt == "--port") c.port_number = word("--port", v, 0, 65535);
        else if (opt == "--speed") c.line_speed = word("--speed", v, 0, 65535);
        else if (opt == "--stop-bits") c.stop_bits = word("--stop-bits", v, 1, 2);
        else if (opt == "--link-option") c.link_option = word("--link-option", v, 0, 65535);
        else if (opt == "--language") {
            if (v.size() != 1) usage("--language takes one letter: E, C or I");
            c.language = v[0];
        } else if (opt == "--display") {
            if (v.size() != 1) usage("--display takes one letter: C (colour) or another (monochrome)");
            c.display_kind = v[0];
        } else if (opt == "--read-word") text("--read-word", v, c.read_word, sizeof c.read_word);
        else if (opt == "--full-word") text("--full-word", v, c.full_word, sizeof c.full_word);
        else if (opt == "--modem") text("--modem", v, c.modem_string, sizeof c.modem_string);
        else usage(("unknown option " + opt).c_str());
    }
    // Tested after the loop, so --output may stand anywhere among the options.
    if (output.empty()) usage("--output is needed");
    uint8_t bytes[64];
    config_to_bytes(c, bytes);
    FILE* f = std::fopen(output.c_str(), "wb");
    // fclose counts too: buffered bytes may reach the disk only then, so a full disk can show up
    // this late.
    if (!f || std::fwrite(bytes, 1, 64, f) != 64 || std::fclose(f) != 0) {
        std::fprintf(stderr, "write_config: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
