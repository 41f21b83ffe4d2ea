#pragma once
// Code page 437, the character set of the text screen, and Unicode.
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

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

}  // namespace kit
