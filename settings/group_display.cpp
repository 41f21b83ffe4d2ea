#include "settings/group_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "screen/conventions.h"
#include "settings/byte_conversions.h"
#include "settings/settings_form.h"
#include "catalogue/value_rules.h"
#include "text/catalog.h"

namespace {

// The width digit of an integer format: the digits of |max|, 1 for a max of 0.
int integer_width(double max) {
    // A max of 250 has a logarithm of about 2.4 and gives 3; 1000 gives 4. The sign is not
    // counted, so -50 gives 2. Zero is kept apart because its logarithm is minus infinity.
    double m = std::fabs(max);
    return m > 0 ? int(std::log10(m)) + 1 : 1;
}

// A one-of-eight option as the display shows it: the first '[', the character before it and
// everything after them are dropped.
std::string display_option_text(const char* label) {
    std::string t(label);
    size_t bracket = t.find('[');
    if (bracket == std::string::npos) return t;
    // "Trip [x]" has its bracket at 5 and gives "Trip". A label that starts with the bracket gives
    // an empty text; without that test 0 - 1 would wrap round and keep the whole label.
    return t.substr(0, bracket > 0 ? bracket - 1 : 0);
}

// The bytes of the item that lie in its group's storage block from `value` on; when the item's
// value lies elsewhere (a catalogue of a test), `fallback`.
size_t bytes_in_block(const GroupRecord& g, const void* value, size_t fallback) {
    const uint8_t* v = static_cast<const uint8_t*>(value);
    // A value at offset 90 of a 100-byte block has 10 bytes left. Callers use this to keep a read
    // inside the block whatever the item's count says.
    if (g.storage && v >= g.storage && v < g.storage + g.size) return size_t(g.storage + g.size - v);
    return fallback;
}

// Label and value text, "%s %s", with the value in the value colour. A value narrower than
// `width` is followed by blanks in the window's colour up to it: every drawing writes over the
// last one, and a shorter text must not leave the tail of a longer one on screen.
void labelled_text(kit::WindowId w, int row, int col, const char* label, const std::string& value, int colour,
                   size_t width = 0) {
    int pad = width > value.size() ? int(width - value.size()) : 0;
    print_at(w, row, col, "%s %s%*s", label, value.c_str(), pad, "");
    kit::paint(w, row, col + int(std::strlen(label)) + 1, int(value.size()), colour);
}

// The widest text of a list of option labels.
size_t widest_option(const OptionEntry* options, int count, bool one_of_eight) {
    size_t w = 0;
    for (int k = 0; options && k < count; ++k)
        if (options[k].label != 0) {
            const char* t = text::device_text(options[k].label);
            w = std::max(w, one_of_eight ? display_option_text(t).size() : std::strlen(t));
        }
    return w;
}

// The widest value text an item of kinds 4, 5, 6, 10 and 15 can show (dates and times keep
// their width).
size_t widest_value_text(const ItemDescriptor& item) {
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    switch (item.kind & KIND_MASK) {
        case KIND_TEXT: return item.count == 1 ? 2 : item.count;
        case KIND_BITS:
        case KIND_BIT_LIST: return BYTE_TEXT_SIZE - 1;
        case KIND_ONE_OF_EIGHT: return std::max(std::strlen(text::device_text(1)), widest_option(options, 8, true));
        case KIND_OPTION: return options ? widest_option(options, option_list_length(options), false) : 0;
        default: return 0;
    }
}

// The value text of kinds 4, 5, 6, 10, 13, 14 and 15; false when the item is not drawn at all.
bool value_text(const GroupRecord& g, const ItemDescriptor& item, std::string& out) {
    const uint8_t* v = static_cast<const uint8_t*>(item.value);
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    char buf[32];
    switch (item.kind & KIND_MASK) {
        case KIND_TEXT:
            if (item.count == 1) {
                out = std::string(1, char(v[0])) + " ";
            } else {
                size_t room = bytes_in_block(g, v, item.count);
                out.assign(reinterpret_cast<const char*>(v), strnlen(reinterpret_cast<const char*>(v), std::min<size_t>(item.count, room)));
            }
            return true;
        case KIND_BITS:
        case KIND_BIT_LIST: {
            char t[BYTE_TEXT_SIZE];
            byte_to_bit_text(v[0], t);
            out = t;
            return true;
        }
        case KIND_ONE_OF_EIGHT:
            if (v[0] == 0xFF) out = text::device_text(1);
            else if (!options || !single_bit_or_zero(v[0])) out.clear();  // several bits: no option
            else out = display_option_text(text::device_text(options[7 - bit_number(v[0])].label));
            return true;
        case KIND_OPTION:
            // A number beyond the item's list shows an empty text.
            out = (options && v[0] < option_list_length(options)) ? text::device_text(options[v[0]].label) : "";
            return true;
        case KIND_DATE:
            if (item.count == 3) std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", v[2], v[1], v[0]);
            else if (item.count == 2) std::snprintf(buf, sizeof buf, "%02d/%02d", v[0], v[1]);
            else return false;
            out = buf;
            return true;
        case KIND_TIME:
            if (item.count == 5) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", v[0], v[1], v[2], int(int8_t(v[3])));
            else if (item.count == 4) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", v[0], v[1], v[2], v[3]);
            else if (item.count == 3) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v[0], v[1], v[2]);
            else return false;  // fewer than three bytes hold no time
            out = buf;
            return true;
        default: return false;
    }
}

// The width of a number printed with `format`.
template <typename T>
size_t printed_width(const char* format, T value) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, format, value);
    return n > 0 ? size_t(n) : 0;
}

// The widest a number of the item prints: its rule's limits and special value in the item's
// format.
template <typename T, typename Rule>
size_t widest_of(const char* format, const Rule* r) {
    return std::max({printed_width(format, T(r->min)), printed_width(format, T(r->max)),
                     printed_width(format, T(r->special))});
}
size_t widest_number(const ItemDescriptor& item, const char* format) {
    if (!item.rule) return 0;
    switch (item.kind & KIND_MASK) {
        case KIND_REAL: return widest_of<double>(format, static_cast<const RealRule*>(item.rule));
        case KIND_LONG: return widest_of<long>(format, static_cast<const LongRule*>(item.rule));
        case KIND_WORD: return widest_of<int>(format, static_cast<const WordRule*>(item.rule));
        case KIND_BYTE: return widest_of<int>(format, static_cast<const ByteRule*>(item.rule));
        default: return 0;
    }
}

// The label, then the value in the value colour, then blanks up to the widest the value prints
// (a redraw writes over the last drawing: 9.98 after 10.00 must not show 9.980).
void draw_number(kit::WindowId w, int row, int col, const char* label, const ItemDescriptor& item, int colour) {
    print_at(w, row, col, "%s ", label);
    const std::string format = group_value_format(item.kind & KIND_MASK, item);
    const char* f = format.c_str();
    const void* v = item.value;
    size_t shown = 0;
    switch (item.kind & KIND_MASK) {
        case KIND_REAL: {
            float x;
            std::memcpy(&x, v, 4);
            shown = printed_width(f, double(x));
            print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, f, double(x));
            break;
        }
        case KIND_LONG: {
            int32_t n;
            std::memcpy(&n, v, 4);
            shown = printed_width(f, long(n));
            print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, f, long(n));
            break;
        }
        case KIND_WORD: {
            int16_t n;
            std::memcpy(&n, v, 2);
            shown = printed_width(f, int(n));
            print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, f, int(n));
            break;
        }
        case KIND_BYTE: {
            int n = *static_cast<const uint8_t*>(v);
            shown = printed_width(f, n);
            print_coloured(w, kit::AT_CURSOR, kit::AT_CURSOR, colour, f, n);
            break;
        }
        default: break;
    }
    size_t widest = widest_number(item, f);
    if (widest > shown) print_at(w, kit::AT_CURSOR, kit::AT_CURSOR, "%*s", int(widest - shown), "");
}

}  // namespace

void number_format(char* out, size_t size, int kind, const void* rule, bool small_min_widens) {
    switch (kind) {
        case KIND_REAL: {
            const RealRule* r = static_cast<const RealRule*>(rule);
            if (!r || r->min == 0) {
                std::snprintf(out, size, "%%.2f");
                break;
            }
            double m = std::fabs(double(r->max));
            // Room for the digits of the max, the point and two decimals: 100 gives 2 + 4 = 6 and
            // "%6.2f". A min of 0.1 asks for a third decimal, giving "%7.3f" when widening is on
            // and "%6.3f" when it is off.
            int w = (m > 0 ? int(std::fabs(std::log10(m))) : 0) + 4, p = 2;
            if (r->min <= 0.2f) {
                p = 3;
                if (small_min_widens) ++w;
            }
            std::snprintf(out, size, "%%%1d.%1df", w, p);
            break;
        }
        case KIND_LONG:
            // The doubled percent sign leaves one in the result: a max of 250 gives "%3ld", and an
            // item without a rule gets "%1ld".
            std::snprintf(out, size, "%%%1dld", rule ? integer_width(double(static_cast<const LongRule*>(rule)->max)) : 1);
            break;
        case KIND_WORD:
            std::snprintf(out, size, "%%%1dd", rule ? integer_width(double(static_cast<const WordRule*>(rule)->max)) : 1);
            break;
        case KIND_BYTE:
            std::snprintf(out, size, "%%%1dd", rule ? integer_width(double(static_cast<const ByteRule*>(rule)->max)) : 1);
            break;
        // Other kinds leave `out` untouched, so the caller must have put a usable format there
        // beforehand.
        default: break;
    }
}

const char* group_value_format(int kind, const ItemDescriptor& item) {
    // One buffer serves all calls: the returned pointer stays valid, but its text changes with the
    // next call.
    static char format[16] = "%d";
    number_format(format, sizeof format, kind, item.rule, true);
    return format;
}

int show_group_values(const GroupRecord& group, kit::WindowId w, const char* model, char display_kind) {
    set_palette();
    kit::show_window(w);
    kit::set_cursor_shown(w, false);
    print_at(w, 0, 2, " %s %s ", text::device_text(group.title), model ? model : "");
    print_title(w, 0);
    int colour = value_colour(display_kind);
    for (int i = 0; i < group.item_count; ++i) {
        const ItemDescriptor& item = group.items[i];
        if (item.presence == 0) continue;
        int r, c;
        const char* label = text::device_text(item.label, &r, &c);
        int row = r - 1;
        switch (item.kind & KIND_MASK) {
            case KIND_REAL:
            case KIND_LONG:
            case KIND_WORD:
            case KIND_BYTE: draw_number(w, row, c, label, item, colour); break;
            case KIND_TEXTS: {
                print_at(w, row, c, "%s ", label);
                const char* texts = static_cast<const char*>(item.value);
                size_t room = bytes_in_block(group, texts, size_t(item.count) * 256);
                for (int k = 0; k < item.count && room > 0; ++k) {
                    size_t len = strnlen(texts, room);
                    int er, ec;
                    const char* element = text::device_text(item.label + 1 + k, &er, &ec);
                    labelled_text(w, er - 1, ec, element, std::string(texts, len), colour);
                    // The next text starts after this one's terminator.
                    size_t step = std::min(room, len + 1);
                    texts += step;
                    room -= step;
                }
                break;
            }
            case KIND_STATUS_BITS: {
                print_at(w, row, c, "%s", label);
                const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
                const uint8_t* bytes = static_cast<const uint8_t*>(item.value);
                if (!options) break;
                for (int b = 0; b < item.count; ++b)
                    for (int k = 0; k < 8; ++k) {
                        const OptionEntry& e = options[b * 8 + k];
                        if (e.label == 0) continue;
                        int br, bc;
                        const char* bit_label = text::device_text(e.label, &br, &bc);
                        bool set = bytes[b] & (1u << k);
                        size_t widest = std::max(std::strlen(text::device_text(e.set_text)),
                                                 std::strlen(text::device_text(e.clear_text)));
                        labelled_text(w, br - 1, bc, bit_label, text::device_text(set ? e.set_text : e.clear_text), colour,
                                      widest);
                    }
                break;
            }
            default: {
                std::string value;
                if (value_text(group, item, value)) labelled_text(w, row, c, label, value, colour, widest_value_text(item));
                break;
            }
        }
    }
    return 1;
}
