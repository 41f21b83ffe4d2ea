#include "settings/screens/group_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "screen/conventions.h"
#include "settings/byte_conversions.h"
#include "settings/relay_copies.h"
#include "catalogue/value_text.h"
#include "settings/screens/settings_form.h"
#include "catalogue/alarm_states.h"
#include "catalogue/value_check.h"
#include "catalogue/value_origins.h"
#include "catalogue/value_rules.h"
#include "text/catalog.h"

namespace {

// A one-of-eight option as the display shows it: the first '[', the character before it and
// everything after them are dropped.
std::string display_option_text(const char* label) {
    std::string t(label);
    size_t bracket = t.find('[');
    if (bracket == std::string::npos) return t;
    return t.substr(0, bracket > 0 ? bracket - 1 : 0);
}

// The bytes of the item that lie in its group's storage block from `value` on; when the item's
// value lies elsewhere (a catalogue of a test), `fallback`.
size_t bytes_in_block(const GroupRecord& g, const void* value, size_t fallback) {
    const uint8_t* v = static_cast<const uint8_t*>(value);
    if (g.storage && v >= g.storage && v < g.storage + g.size) return size_t(g.storage + g.size - v);
    return fallback;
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
            if (bytes_in_block(g, v, item.count) < item.count) return false;
            if (item.count == 3) std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", v[2], v[1], v[0]);
            else if (item.count == 2) std::snprintf(buf, sizeof buf, "%02d/%02d", v[0], v[1]);
            else return false;
            out = buf;
            return true;
        case KIND_TIME: {
            // Only the bytes the item holds are read: a time of another count shows its first
            // three bytes, or as many as it has.
            size_t have = std::min<size_t>(item.count, bytes_in_block(g, v, item.count));
            if (item.count == 5 && have >= 4) {
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", v[0], v[1], v[2], int(int8_t(v[3])));
            } else if (item.count == 4 && have >= 4) {
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", v[0], v[1], v[2], v[3]);
            } else {
                out.clear();
                for (size_t k = 0; k < std::min<size_t>(have, 3); ++k) {
                    std::snprintf(buf, sizeof buf, k ? ":%02d" : "%02d", v[k]);
                    out += buf;
                }
                return true;
            }
            out = buf;
            return true;
        }
        default: return false;
    }
}

// The text of a number of kind 1, 2, 3 or 12, printed with the item's format.
std::string number_text(const ItemDescriptor& item) {
    const char* f = group_value_format(item.kind & KIND_MASK, item);
    const void* v = item.value;
    char buf[64];
    int n = 0;
    switch (item.kind & KIND_MASK) {
        case KIND_REAL: {
            float x;
            std::memcpy(&x, v, 4);
            n = std::snprintf(buf, sizeof buf, f, double(x));
            break;
        }
        case KIND_LONG: {
            int32_t x;
            std::memcpy(&x, v, 4);
            n = std::snprintf(buf, sizeof buf, f, long(x));
            break;
        }
        case KIND_WORD: {
            int16_t x;
            std::memcpy(&x, v, 2);
            n = std::snprintf(buf, sizeof buf, f, int(x));
            break;
        }
        case KIND_BYTE: n = std::snprintf(buf, sizeof buf, f, int(*static_cast<const uint8_t*>(v))); break;
        default: break;
    }
    return std::string(buf, size_t(std::clamp(n, 0, int(sizeof buf) - 1)));
}

}  // namespace

const char* group_value_format(int kind, const ItemDescriptor& item) {
    static char format[16] = "%d";
    number_format(format, sizeof format, kind, item.rule, true);
    return format;
}

void GroupDisplay::forget() {
    shown_.clear();
    group_ = nullptr;
    window_ = -1;
}

void GroupDisplay::put(int row, int col, std::string_view text, int colour) const {
    if (col >= right_) return;
    kit::write_text(window_, row, col, text.substr(0, size_t(right_ - col)), colour);
}

bool GroupDisplay::holds(int row, int col, std::string_view text, int colour) const {
    if (col >= right_) return true;
    return kit::holds_text(window_, row, col, text.substr(0, size_t(right_ - col)), colour);
}

void GroupDisplay::draw_value(int row, int col, const char* label, std::string_view value, char marked,
                              int colour) {
    if (next_ == shown_.size()) shown_.emplace_back();
    Shown& s = shown_[next_++];
    std::string_view name(label);
    int at = col + int(name.size()) + 1;
    const char mark_text[1] = {marked ? marked : ' '};
    std::string_view mark(mark_text, 1);
    int mark_colour = marked ? colour : -1;
    if (s.text == value && s.marked == marked && s.colour == colour && holds(row, col, name) &&
        holds(row, at - 1, mark, mark_colour) && holds(row, at, value, colour))
        return;
    put(row, col, name);
    put(row, at - 1, mark, mark_colour);
    put(row, at, value, colour);
    // Blanks over whatever the value took last time beyond this text.
    if (s.width > value.size()) put(row, at + int(value.size()), std::string(s.width - value.size(), ' '));
    s.text.assign(value);
    s.marked = marked;
    s.colour = colour;
    s.width = value.size();
}

std::vector<char> value_marks(const GroupRecord& group, const char* model, const RelayCopies* copies,
                              const ValueOrigins* origins) {
    std::vector<char> marks(group.item_count, 0);
    for (size_t i = 0; i < group.item_count; ++i)
        if (copies && copies->differs(group, group.items[i])) marks[i] = MARK_NOT_ON_RELAY;
    if (!origins) return marks;
    for (const RuleFault& f : check_group_rules(group, model)) marks[f.item] = MARK_OUTSIDE_RULE;
    for (size_t i : origins->unknown_items(group)) marks[i] = MARK_UNKNOWN;
    return marks;
}

int GroupDisplay::show(const GroupRecord& group, kit::WindowId w, const char* model, char display_kind,
                       const RelayCopies* copies, const ValueOrigins* origins) {
    if (&group != group_ || w != window_) {
        shown_.clear();
        group_ = &group;
        window_ = w;
    }
    next_ = 0;
    right_ = kit::inner_right(w);
    set_palette();
    kit::show_window(w);
    kit::set_cursor_shown(w, false);
    print_at(w, 0, 2, " %s %s ", text::device_text(group.title), model ? model : "");
    print_title(w, 0);
    const int plain = value_colour(display_kind), changed = changed_value_colour(display_kind);
    const std::vector<char> marks = value_marks(group, model, copies, origins);
    for (int i = 0; i < group.item_count; ++i) {
        const ItemDescriptor& item = group.items[i];
        if (item.presence == 0) continue;
        const char star = marks[size_t(i)];
        int colour = star ? changed : plain;
        int r, c;
        const char* label = text::device_text(item.label, &r, &c);
        int row = r - 1;
        // A value not known is never shown as what the storage holds.
        if (star == MARK_UNKNOWN) {
            draw_value(row, c, label, text::program_text(value_origin_message(ValueOrigin::unknown)), star, colour);
            continue;
        }
        // One outside its rule is shown as its bytes make it, beside them: never a wrapped number.
        if (star == MARK_OUTSIDE_RULE) {
            draw_value(row, c, label, rule_fault_value({&group, size_t(i), RuleBreach::above_range}, model), star, colour);
            continue;
        }
        switch (item.kind & KIND_MASK) {
            case KIND_REAL:
            case KIND_LONG:
            case KIND_WORD:
            case KIND_BYTE: draw_value(row, c, label, number_text(item), star, colour); break;
            case KIND_TEXTS: {
                put(row, c, label);
                put(row, c + int(std::strlen(label)), " ");
                const char* texts = static_cast<const char*>(item.value);
                size_t room = bytes_in_block(group, texts, size_t(item.count) * 256);
                for (int k = 0; k < item.count && room > 0; ++k) {
                    size_t len = strnlen(texts, room);
                    int er, ec;
                    const char* element = text::device_text(item.label + 1 + k, &er, &ec);
                    draw_value(er - 1, ec, element, std::string_view(texts, len), star, colour);
                    // The next text starts after this one's terminator.
                    size_t step = std::min(room, len + 1);
                    texts += step;
                    room -= step;
                }
                break;
            }
            case KIND_STATUS_BITS: {
                put(row, c, label);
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
                        // An alarm stands out in its colour, and with a marker where colours do not show.
                        bool alarm = alarm_state(e, set);
                        char mark = alarm && !colours_shown(display_kind) ? '!' : star;
                        draw_value(br - 1, bc, bit_label, text::device_text(set ? e.set_text : e.clear_text), mark,
                                   alarm ? alarm_colour(display_kind) : colour);
                    }
                break;
            }
            default: {
                std::string value;
                if (value_text(group, item, value)) draw_value(row, c, label, value, star, colour);
                break;
            }
        }
    }
    return 1;
}
