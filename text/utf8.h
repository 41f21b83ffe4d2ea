#pragma once
// The one UTF-8 encoder: a Unicode character appended to a text as its UTF-8 bytes. The screen's
// cells, the curve plot's lines and the journal's escaped characters are all written through it.
#include <string>

namespace text {

// Appends the UTF-8 bytes of `u` (one to four; U+0000 to U+10FFFF) to `out`.
inline void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(char(u));
        return;
    }
    char bytes[4];
    size_t n = 0;
    if (u < 0x800) {
        bytes[n++] = char(0xC0 | (u >> 6));
    } else if (u < 0x10000) {
        bytes[n++] = char(0xE0 | (u >> 12));
        bytes[n++] = char(0x80 | ((u >> 6) & 0x3F));
    } else {
        bytes[n++] = char(0xF0 | (u >> 18));
        bytes[n++] = char(0x80 | ((u >> 12) & 0x3F));
        bytes[n++] = char(0x80 | ((u >> 6) & 0x3F));
    }
    bytes[n++] = char(0x80 | (u & 0x3F));
    out.append(bytes, n);
}

}  // namespace text
