/*
 * Copies a text while replacing the bytes that must not reach the display by four-character
 * escapes. One path judges each byte alone; the other takes ASCII bytes singly and asks a decoder
 * for the length of anything from 0x80 on, where 0 means escape.
 */
#include "text/shown_text.h"

#include <cstdio>

namespace text {
namespace {

void escape(std::string& out, unsigned char b) {
    // Backslash, x, two digits and the closing NUL fill the five bytes exactly.
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    out += hex;
}

bool is_control(unsigned char b) { return b < 0x20 || b == 0x7F; }

// The length of the well-formed UTF-8 character at `s[i]` that is no C1 control, or 0.
size_t printable_utf8(std::string_view s, size_t i) {
    unsigned char lead = static_cast<unsigned char>(s[i]);
    size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // The shift leaves the lead byte's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4. So
    // C3 A9 starts with 3 and ends as U+00E9.
    char32_t u = lead & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        u = (u << 6) | (c & 0x3F);
    }
    if ((len == 3 && u < 0x800) || (len == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF))
        return 0;
    if (u >= 0x80 && u <= 0x9F) return 0;
    return len;
}

}  // namespace

std::string screen_text(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (unsigned char b : cp437) {
        if (is_control(b))
            escape(out, b);
        else
            out.push_back(char(b));
    }
    return out;
}

std::string terminal_text(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (is_control(b))
                escape(out, b);
            else
                out.push_back(char(b));
            ++i;
            continue;
        }
        size_t len = printable_utf8(s, i);
        if (len == 0) {
            escape(out, b);
            // One byte is consumed, not the length its lead promised, so E2 41 gives \xe2 and then
            // a plain A.
            ++i;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace text
