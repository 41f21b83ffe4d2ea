#pragma once
// Code page 437, the character set of the text screen, and Unicode.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// The Unicode character that shows CP437 byte `b` (0x00 to 0x1F and 0x7F as their screen glyphs).
char32_t cp437_to_unicode(uint8_t b);
// The CP437 byte for Unicode character `u`, or -1 when code page 437 has none. Characters below
// 0x80 map to themselves.
int unicode_to_cp437(char32_t u);
// UTF-8 text to CP437 bytes; a character without a CP437 form becomes '?'. Malformed UTF-8 bytes
// are taken as CP437 bytes unchanged.
std::string utf8_to_cp437(std::string_view utf8);
// CP437 bytes to UTF-8, control bytes as their screen glyphs unless `keep_controls`.
std::string cp437_to_utf8(std::string_view cp437, bool keep_controls = false);
// Appends the UTF-8 of the character that shows CP437 byte `b` (a control byte as its glyph).
void append_cp437_utf8(std::string& out, uint8_t b);

// File names are held as the screen shows them (CP437: typed in a dialog, listed, counted in
// screen characters) and go to and from the file system in the encoding the program speaks with
// the terminal, UTF-8, so that a name reads the same in the program, in the shell and in any other
// program of the machine.
//
// A name (or path) as the file system takes it; control bytes stay as they are (names that hold
// them are refused before any file is opened).
std::string file_system_name(std::string_view cp437);
// A name the file system gave, as screen characters; none when it is not UTF-8, holds a character
// code page 437 does not have, or would not name the same file again (the way back gives other
// bytes).
std::optional<std::string> screen_file_name(std::string_view utf8);

}  // namespace text
