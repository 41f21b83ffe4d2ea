/*
 * Builds the text lines that show a configuration record. Each field is first turned into a
 * string, with a note added where its value needs explaining, and the lines are then returned in a
 * fixed order. Record text and port_entry pass through text::terminal_text on the way out, while
 * the two access words pass through masked, so their characters never enter the result.
 */
#include "config/config_text.h"

#include <cstring>

#include "link/relay_link.h"
#include "text/shown_text.h"

namespace {

// strnlen stops at size, so a field that fills its array without a terminator is still read within
// its bounds.
std::string field_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

// A word is never shown, only whether there is one.
std::string masked(const char (&word)[8]) {
    return word[0] ? "******* (set, not shown)" : "(empty: an empty argument matches it)";
}

}  // namespace

std::vector<std::string> describe_config(const ConfigRecord& c, const std::string& port_entry) {
    std::string port = std::to_string(c.port_number);
    // An out-of-range number is still shown, with the note in place of a device. Port 3 with an
    // empty port_entry reads "3  (/dev/ttyS2)".
    if (c.port_number < 1 || c.port_number > LINK_PORTS)
        port += "  (not a port the program opens: 1 to " + std::to_string(LINK_PORTS) + ")";
    else
        port += "  (" + (port_entry.empty() ? "/dev/ttyS" + std::to_string(c.port_number - 1) : port_entry) + ")";
    std::string speed = std::to_string(c.line_speed) + " bit/s";
    if (c.line_speed < LINK_MIN_SPEED) speed += "  (below what the line runs at)";
    std::string stop = std::to_string(c.stop_bits);
    if (c.stop_bits != 1 && c.stop_bits != 2) stop += "  (the line takes 1 or 2)";
    std::string language(1, c.language);
    language += c.language == 'E' || c.language == 'C' ? "  (Spanish)"
                : c.language == 'I'                    ? "  (English)"
                                                       : "  (not a language letter: English is shown)";
    // The array's last byte is left out, so at most sizeof - 1 characters are shown.
    std::string modem = field_text(c.modem_string, sizeof c.modem_string - 1);
    std::string display(1, c.display_kind);
    display += c.display_kind == 'C' ? "  (colour)" : "  (monochrome)";
    return {
        "port        " + text::terminal_text(port),
        "speed       " + speed,
        "stop bits   " + stop,
        "language    " + text::terminal_text(language),
        "read word   " + masked(c.read_word),
        "full word   " + masked(c.full_word),
        "modem text  " + (modem.empty() ? std::string("(none)") : "\"" + text::terminal_text(modem) + "\""),
        "display     " + text::terminal_text(display),
    };
}
