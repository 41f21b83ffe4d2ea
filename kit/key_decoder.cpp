#include "kit/key_decoder.h"

#include <cstdint>

#include "kit/screen.h"
#include "text/cp437.h"

namespace kit {
namespace {

constexpr char ESC = 0x1B;
constexpr int F11 = 0x8500;
constexpr int F12 = 0x8600;
constexpr int ALT_O = 0x1800;
// Sequences longer than this are not keys; a runaway one is dropped instead of held forever.
constexpr size_t MAX_SEQUENCE = 32;

// The keys of the VT220-style "CSI n ~" sequences, by n.
int tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return keys::HOME;
    case 2: return keys::INS;
    case 3: return keys::DEL;
    case 4:
    case 8: return keys::END;
    case 5: return keys::PGUP;
    case 6: return keys::PGDN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return keys::fn(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return keys::fn(n - 11);
    case 23: return F11;
    case 24: return F12;
    default: return 0;
    }
}

// The keys that CSI and SS3 sequences share, by final byte; `ctrl` from the modifier.
int final_key(char final, bool ctrl) {
    switch (final) {
    case 'A':
    case 'a': return keys::UP;
    case 'B':
    case 'b': return keys::DOWN;
    case 'C': return ctrl ? keys::CTRL_RIGHT : keys::RIGHT;
    case 'D': return ctrl ? keys::CTRL_LEFT : keys::LEFT;
    case 'c': return keys::RIGHT;  // Shift+Right on rxvt
    case 'd': return keys::LEFT;
    case 'H': return keys::HOME;
    case 'F': return keys::END;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': return keys::fn(final - 'P' + 1);
    default: return 0;
    }
}

// Numbers of the parameter bytes of a sequence ("1;5" gives {1, 5}); empty ones count as 0.
std::vector<int> parameters(std::string_view p) {
    std::vector<int> out(1, 0);
    for (char c : p) {
        if (c == ';') {
            out.push_back(0);
        } else if (c >= '0' && c <= '9') {
            if (out.back() < 10000) out.back() = out.back() * 10 + (c - '0');
        }
    }
    return out;
}

// Ctrl in the xterm modifier parameter (1 + shift 1, alt 2, ctrl 4). Old terminals sent the
// modifier alone ("Esc [ 5 D").
bool ctrl_modifier(const std::vector<int>& p) {
    int m = p.size() > 1 ? p[1] : (p[0] > 1 ? p[0] : 1);
    return m > 1 && ((m - 1) & 4) != 0;
}

// A character typed on the keyboard, as a DOS code: its CP437 byte, or 0 when it has none. The
// CP437 screen glyphs of control bytes (a typed note sign would otherwise be Enter) and 0xE0,
// which marks an extended key, are no typed characters.
int typed_character(char32_t u) {
    int b = text::unicode_to_cp437(u);
    if (b < 0x80 || b == 0xE0) return 0;
    return b;
}

}  // namespace

int alt_key_code(char c) {
    // Scan codes of the letter keys, A to Z.
    static constexpr uint8_t LETTERS[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (c >= 'a' && c <= 'z') return LETTERS[c - 'a'] << 8;
    if (c >= 'A' && c <= 'Z') return LETTERS[c - 'A'] << 8;
    if (c >= '1' && c <= '9') return (0x78 + (c - '1')) << 8;
    if (c == '0') return 0x8100;
    return 0;
}

void KeyDecoder::feed(std::string_view bytes) { buffer_.append(bytes); }

void KeyDecoder::add_sequence(std::string_view sequence, int code) {
    if (sequence.size() < 2 || sequence[0] != ESC || code <= 0) return;
    for (auto& s : sequences_) {
        if (s.first == sequence) {
            s.second = code;
            return;
        }
    }
    sequences_.emplace_back(std::string(sequence), code);
}

KeyDecoder::Parse KeyDecoder::parse_escape(int& code, size_t& used) const {
    const std::string& b = buffer_;
    if (b.size() == 1) return Parse::INCOMPLETE;

    // The terminal's own sequences first, the longest that matches.
    size_t best = 0;
    bool prefix = false;
    for (const auto& [seq, key] : sequences_) {
        if (b.compare(0, seq.size(), seq) == 0) {
            if (seq.size() > best) {
                best = seq.size();
                code = key;
            }
        } else if (seq.size() > b.size() && seq.compare(0, b.size(), b) == 0) {
            prefix = true;
        }
    }
    if (best) {
        used = best;
        return Parse::KEY;
    }
    if (prefix) return Parse::INCOMPLETE;

    char intro = b[1];
    if (intro == '[') {
        size_t i = 2;
        if (i < b.size() && b[i] == '[') {  // the Linux console's F1 to F5: Esc [ [ A
            if (i + 1 >= b.size()) return Parse::INCOMPLETE;
            char f = b[i + 1];
            used = i + 2;
            if (f >= 'A' && f <= 'E') {
                code = keys::fn(f - 'A' + 1);
                return Parse::KEY;
            }
            return Parse::DROPPED;
        }
        while (i < b.size() && uint8_t(b[i]) >= 0x30 && uint8_t(b[i]) <= 0x3F) ++i;
        size_t params_end = i;
        while (i < b.size() && uint8_t(b[i]) >= 0x20 && uint8_t(b[i]) <= 0x2F) ++i;
        if (i >= b.size()) {
            if (i > MAX_SEQUENCE) {
                used = i;
                return Parse::DROPPED;
            }
            return Parse::INCOMPLETE;
        }
        char f = b[i];
        if (uint8_t(f) < 0x40 || uint8_t(f) > 0x7E) {
            // Not a sequence after all: drop its start, keep the odd byte for what it is.
            used = i;
            return Parse::DROPPED;
        }
        used = i + 1;
        std::string_view p(b.data() + 2, params_end - 2);
        // Private parameters ('<', '=', '>', '?') only come in replies and reports.
        if (!p.empty() && uint8_t(p[0]) >= 0x3C) return Parse::DROPPED;
        if (params_end != i) return Parse::DROPPED;  // intermediate bytes: no key of ours
        std::vector<int> n = parameters(p);
        if (f == '~' || f == '^' || f == '$' || f == '@') {
            code = tilde_key(n[0]);
        } else if (f == 'Z') {
            code = keys::SHIFT_TAB;
        } else {
            code = final_key(f, ctrl_modifier(n));
        }
        return code ? Parse::KEY : Parse::DROPPED;
    }
    if (intro == 'O') {
        size_t i = 2;
        while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
        if (i >= b.size()) return Parse::INCOMPLETE;
        char f = b[i];
        used = i + 1;
        std::vector<int> n = parameters(std::string_view(b.data() + 2, i - 2));
        if (f == 'M') {
            code = keys::ENTER;  // Enter of the keypad in application mode
        } else if (f == 'I') {
            code = keys::TAB;
        } else if (f >= 'j' && f <= 'y') {
            code = "*+,-./0123456789"[f - 'j'];
        } else if (f == 'X') {
            code = '=';
        } else if (f == 'd') {
            code = keys::CTRL_LEFT;  // rxvt
        } else if (f == 'c') {
            code = keys::CTRL_RIGHT;
        } else {
            code = final_key(f, ctrl_modifier(n));
        }
        return code ? Parse::KEY : Parse::DROPPED;
    }
    int alt = alt_key_code(intro);
    if (alt) {
        code = alt;
        used = 2;
        return Parse::KEY;
    }
    // Esc followed by anything else (another Esc, Enter, a character) is the Esc key, and the
    // rest is read on its own.
    code = keys::ESC;
    used = 1;
    return Parse::KEY;
}

KeyDecoder::Parse KeyDecoder::parse_utf8(int& code, size_t& used) const {
    const std::string& b = buffer_;
    uint8_t lead = uint8_t(b[0]);
    size_t len = lead >= 0xC2 && lead <= 0xDF   ? 2
                 : lead >= 0xE0 && lead <= 0xEF ? 3
                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                : 0;
    char32_t u = 0;
    bool valid = len != 0;
    if (valid) {
        u = lead & (0x7F >> len);
        for (size_t i = 1; i < len; ++i) {
            if (i >= b.size()) return Parse::INCOMPLETE;
            uint8_t c = uint8_t(b[i]);
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            u = (u << 6) | (c & 0x3F);
        }
    }
    // Overlong forms, surrogates and code points past Unicode's end are not characters.
    if (valid &&
        ((len == 3 && u < 0x800) || (u >= 0xD800 && u <= 0xDFFF) || (len == 4 && (u < 0x10000 || u > 0x10FFFF))))
        valid = false;
    if (!valid) {
        // A terminal that does not speak UTF-8 most likely sends Latin-1.
        u = lead;
        len = 1;
    }
    used = len;
    code = typed_character(u);
    return code ? Parse::KEY : Parse::DROPPED;
}

std::optional<int> KeyDecoder::next() {
    while (!buffer_.empty()) {
        uint8_t c = uint8_t(buffer_[0]);
        int code = 0;
        size_t used = 1;
        Parse r;
        if (c == uint8_t(ESC)) {
            r = parse_escape(code, used);
        } else if (c >= 0x80) {
            r = parse_utf8(code, used);
        } else {
            r = Parse::KEY;
            if (c == '\r' || c == '\n')
                code = keys::ENTER;
            else if (c == 0x7F || c == 0x08)
                code = keys::BACKSPACE;
            else
                code = c;
            if (code == 0) r = Parse::DROPPED;  // Ctrl+Space: no DOS character
        }
        if (r == Parse::INCOMPLETE) return std::nullopt;
        buffer_.erase(0, used);
        if (r == Parse::KEY) return code;
    }
    return std::nullopt;
}

std::optional<int> KeyDecoder::expire() {
    if (buffer_.empty()) return std::nullopt;
    if (buffer_[0] == ESC) {
        std::optional<int> key;
        if (buffer_.size() == 1)
            key = keys::ESC;
        else if (buffer_ == "\x1BO")
            key = ALT_O;
        // Whatever else is held is a sequence cut off on its way: no key.
        buffer_.clear();
        return key;
    }
    // A UTF-8 character cut off: its lead byte stands for itself.
    int code = typed_character(uint8_t(buffer_[0]));
    buffer_.erase(0, 1);
    if (code) return code;
    return next();
}

}  // namespace kit
