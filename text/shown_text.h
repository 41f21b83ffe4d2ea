#pragma once
// Bytes from outside (a file's lines and header texts, names of files and devices, what a relay
// sent) shown to the user: every control character is written as "\x1b", so that what a file holds
// can neither drive the terminal (set its title, move the cursor, clear it) nor break the layout
// of a window. The one helper every message that quotes such bytes goes through.
#include <string>
#include <string_view>

namespace text {

// For a text drawn on the screen (CP437): bytes 0x00 to 0x1F and 0x7F escaped; the bytes from
// 0x80 on are the screen's letters and frames and stay.
std::string screen_text(std::string_view cp437);

// For a text written to the error output or another terminal (UTF-8): the control bytes, DEL,
// the C1 controls (U+0080 to U+009F) and every byte that is not part of a well-formed UTF-8
// character escaped; other characters stay.
std::string terminal_text(std::string_view bytes);

}  // namespace text
