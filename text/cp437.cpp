/*
 * Converts single characters and whole strings between code page 437 bytes and Unicode, with
 * strings in UTF-8. One 256-entry table gives the character of each byte, and a sorted table
 * derived from its upper half serves the way back. Text conversion is lenient: what cannot be
 * decoded is copied, and a character without a byte becomes a question mark. File names read from
 * the system take a strict path that gives no result unless converting back yields the same bytes,
 * so a shown name still names the same file.
 */
#include "text/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/utf8.h"

namespace text {
namespace {

// Indexed by the byte. Bytes 0x01 to 0x1F and 0x7F hold the glyphs the screen draws for them, not
// control codes, and byte 0 shares the space with 0x20.
constexpr char32_t CP437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A,
    0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190,
    0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029,
    0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045,
    0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F, 0x0060, 0x0061,
    0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D,
    0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C,
    0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564,
    0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// (Unicode, byte) pairs sorted by Unicode, for the reverse look-up of bytes 0x80 to 0xFF.
const std::array<std::pair<char32_t, uint8_t>, 128>& reverse_table() {
    // Built on the first call and shared by later ones; the binary search in unicode_to_cp437
    // relies on the sort.
    static const auto table = [] {
        std::array<std::pair<char32_t, uint8_t>, 128> t{};
        for (int b = 0x80; b < 0x100; ++b) t[size_t(b - 0x80)] = {CP437[b], uint8_t(b)};
        std::sort(t.begin(), t.end());
        return t;
    }();
    return table;
}

}  // namespace

char32_t cp437_to_unicode(uint8_t b) { return CP437[b]; }

void append_cp437_utf8(std::string& out, uint8_t b) { append_utf8(out, CP437[b]); }

int unicode_to_cp437(char32_t u) {
    if (u < 0x80) return int(u);
    const auto& t = reverse_table();
    // 0 is the lowest byte, so the search stops at the pair for u if there is one: 0xE9 finds byte
    // 0x82.
    auto it = std::lower_bound(t.begin(), t.end(), std::pair<char32_t, uint8_t>{u, 0});
    if (it != t.end() && it->first == u) return it->second;
    // The screen glyphs of the control bytes, so that text drawn as such comes back unchanged.
    for (int b = 1; b < 0x20; ++b)
        if (CP437[b] == u) return b;
    // Byte 0x7F lies outside both searches, which cover 0x80 to 0xFF and 0x01 to 0x1F.
    if (u == 0x2302) return 0x7F;
    return -1;
}

std::string utf8_to_cp437(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t u;
        size_t len;
        if (c < 0x80) {
            u = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            u = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            u = c & 0x0F;
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            u = c & 0x07;
            len = 4;
        } else {
            // A byte that cannot start a character is kept as it is, so a lone 0xA4 already in
            // code page 437 passes through.
            out.push_back(char(c));
            ++i;
            continue;
        }
        bool ok = i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                ok = false;
            else
                u = (u << 6) | (cc & 0x3F);
        }
        // Only the first byte is consumed, so the bytes after it are examined afresh: in C3 41 the
        // 41 still reads as A.
        if (!ok) {
            out.push_back(char(c));
            ++i;
            continue;
        }
        int b = unicode_to_cp437(u);
        out.push_back(b < 0 ? '?' : char(b));
        i += len;
    }
    return out;
}

std::string cp437_to_utf8(std::string_view s, bool keep_controls) {
    std::string out;
    for (unsigned char c : s) {
        // With keep_controls a line feed stays 0x0A; without it the byte becomes its glyph,
        // U+25D9.
        if (keep_controls && (c < 0x20 || c == 0x7F))
            out.push_back(char(c));
        else
            append_utf8(out, CP437[c]);
    }
    return out;
}

std::string file_system_name(std::string_view cp437) { return cp437_to_utf8(cp437, true); }

std::optional<std::string> screen_file_name(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > utf8.size()) return std::nullopt;
        // The shift leaves the data bits of the lead byte, 0x1F, 0x0F or 0x07 for lengths 2 to 4;
        // an ASCII byte needs all seven of its bits.
        char32_t u = len == 1 ? c : char32_t(c & (0x7F >> len));
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            u = (u << 6) | (cc & 0x3F);
        }
        // Control bytes are names' bytes, not the screen glyphs that stand for them.
        int b = u < 0x80 ? int(u) : unicode_to_cp437(u);
        // U+263A finds byte 0x01, but file_system_name would keep that byte as a control, so the
        // name could not come back.
        if (b < 0 || (u >= 0x80 && (b < 0x20 || b == 0x7F))) return std::nullopt;
        out.push_back(char(b));
        i += len;
    }
    // Overlong forms and the like decode to a character whose own bytes differ: not the same name.
    if (file_system_name(out) != utf8) return std::nullopt;
    // C1 81 does not get this far: it decodes to 0x41, which converts back to one byte instead of
    // two.
    return out;
}

}  // namespace text
