/*
 * Paints a group's labels and values into a window and, on later calls, rewrites only the values
 * that no longer match. show() gets one mark per item from value_marks, then walks the items in
 * table order and turns them into label-and-value pairs for draw_value(). That method compares
 * each pair with a slot of shown_ and with the window itself, and records what it wrote. Slots
 * carry no key: a pair is matched by its place in the drawing order, so next_ and right_ must be
 * set before the first pair is drawn.
 */
#include "settings/screens/group_display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "catalogue/alarm_states.h"
#include "catalogue/value_check.h"
#include "catalogue/value_origins.h"
#include "catalogue/value_rules.h"
#include "catalogue/value_text.h"
#include "screen/conventions.h"
#include "settings/relay_copies.h"
#include "settings/screens/settings_form.h"
#include "text/catalog.h"

const char* group_value_format(int kind, const ItemDescriptor& item) {
    // Stays "%d" until a call writes another format into it.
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
    // This test must come first: a negative right_ - col would become a huge size_t and nothing
    // would be cut. With right_ 78 and col 75, three characters are written.
    if (col >= right_) return;
    kit::write_text(window_, row, col, text.substr(0, size_t(right_ - col)), colour);
}

bool GroupDisplay::holds(int row, int col, std::string_view text, int colour) const {
    // Text wholly past the edge is never written, so it counts as present; otherwise its value
    // would be redrawn on every call.
    if (col >= right_) return true;
    return kit::holds_text(window_, row, col, text.substr(0, size_t(right_ - col)), colour);
}

void GroupDisplay::draw_value(int row, int col, const char* label, std::string_view value, char marked, int colour) {
    // The list grows on the first pass, before the reference is taken, so that reference stays
    // valid to the end of the method.
    if (next_ == shown_.size()) shown_.emplace_back();
    Shown& s = shown_[next_++];
    std::string_view name(label);
    // One cell is kept for the mark: a label of 6 characters at column 5 puts the mark at 11 and
    // the value at 12.
    int at = col + int(name.size()) + 1;
    const char mark_text[1] = {marked ? marked : ' '};
    std::string_view mark(mark_text, 1);
    int mark_colour = marked ? colour : -1;
    // The remembered state alone is not enough, since the window may have been written over since;
    // label, mark and value must all still stand there.
    if (s.text == value && s.marked == marked && s.colour == colour && holds(row, col, name) &&
        holds(row, at - 1, mark, mark_colour) && holds(row, at, value, colour))
        return;
    put(row, col, name);
    put(row, at - 1, mark, mark_colour);
    put(row, at, value, colour);
    // Blanks over whatever the value took last time beyond this text.
    if (s.width > value.size()) put(row, at + int(value.size()), std::string(s.width - value.size(), ' '));
    // Recorded only after the blanking, which needs the old width: "99" over "12345" blanks three
    // cells, then the width becomes 2.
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
    // Without origins the marks end here, with '*' or 0 only.
    if (!origins) return marks;
    // Later passes overwrite earlier ones, which gives the marks their weight: an item that
    // differs, breaks its rule and is unknown ends as '?'. Reordering these steps changes what the
    // user sees.
    for (const RuleFault& f : check_group_rules(group, model)) marks[f.item] = MARK_OUTSIDE_RULE;
    for (size_t i : origins->unknown_items(group)) marks[i] = MARK_UNKNOWN;
    return marks;
}

int GroupDisplay::show(const GroupRecord& group, kit::WindowId w, const char* model, char display_kind,
                       const RelayCopies* copies, const ValueOrigins* origins) {
    // The group is compared by address, so new values in the same record keep the remembered
    // slots, while another group or window drops them.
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
        // A value not known is never shown as what the storage holds, nor one outside its rule as
        // a wrapped number: the one is unknown, the other its bytes beside them.
        if (star == MARK_UNKNOWN || star == MARK_OUTSIDE_RULE) {
            // This runs before the switch on kind, so a marked text list or status item shows as
            // one value beside its own label, not element by element. When there is no text, the
            // label and the mark still appear.
            ValueTextOptions as_marked{ValueLayout::group_display, star == MARK_UNKNOWN, true, model};
            draw_value(row, c, label, value_text(group, item, {}, as_marked).value_or(""), star, colour);
            continue;
        }
        switch (item.kind & KIND_MASK) {
        case KIND_TEXTS: {
            put(row, c, label);
            put(row, c + int(std::strlen(label)), " ");
            std::vector<std::string> texts = texts_of(displayed_bytes(group, item), item.count);
            for (size_t k = 0; k < texts.size(); ++k) {
                int er, ec;
                // The elements' labels directly follow the item's own in the catalogue: for an
                // item with label 200, texts[0] uses 201 and texts[1] uses 202.
                const char* element = text::device_text(item.label + 1 + int(k), &er, &ec);
                draw_value(er - 1, ec, element, texts[k], star, colour);
            }
            break;
        }
        case KIND_STATUS_BITS:
            put(row, c, label);
            for (const StatusBit& bit : status_bits(value_shape(item), displayed_bytes(group, item))) {
                int br, bc;
                const char* bit_label = text::device_text(bit.entry->label, &br, &bc);
                // An alarm stands out in its colour, and with a marker where colours do not show.
                bool alarm = alarm_state(*bit.entry, bit.set);
                // Only '*' or 0 can reach this point as star. Where colours do not show, '!' takes
                // the single mark cell from '*'; on a colour display the '*' stays and the alarm
                // colour replaces the changed-value colour.
                char mark = alarm && !colours_shown(display_kind) ? '!' : star;
                draw_value(br - 1, bc, bit_label, status_bit_state(bit), mark,
                           alarm ? alarm_colour(display_kind) : colour);
            }
            break;
        default:
            // An item that yields no text is left out whole, label included.
            if (std::optional<std::string> value = value_text(group, item, {}, {ValueLayout::group_display}))
                draw_value(row, c, label, *value, star, colour);
            break;
        }
    }
    return 1;
}
