#pragma once
// The value display of a group: every present item's label at the place the device catalogue
// gives for it, one row higher, and its value beside it in the value colour. It shows whatever
// the items hold; it never talks to the relay.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"
#include "kit/window.h"

class RelayCopies;
class ValueOrigins;

// The marks of a group's values, by item, as the group's screens put them in the cell before a
// value: '?' a value not known (`origins` says so; it is shown as unknown, not as what the
// storage holds), '#' a value outside its rule for `model` (or with no option, no relay form),
// '*' a value not yet on the relay (it differs from `copies`), 0 none; in that order of weight.
// Without `origins` no value is taken as unknown or checked.
constexpr char MARK_UNKNOWN = '?';
constexpr char MARK_OUTSIDE_RULE = '#';
constexpr char MARK_NOT_ON_RELAY = '*';
std::vector<char> value_marks(const GroupRecord& group, const char* model, const RelayCopies* copies,
                              const ValueOrigins* origins);

// One display of groups in one window, owned by the screen that shows it for as long as it
// shows it (the settings menu, the measurement monitor). It remembers what each value looked like
// when last drawn, so that a redraw writes only the values that changed and blanks what a
// shorter value leaves of a longer one.
class GroupDisplay {
public:
    // Draws `group` into `window` (opened and closed by the caller): the window's top line carries
    // the group's title, `model` and the product title; `display_kind` 'C' is a colour display.
    // With `copies`, every value that differs from what the relay last held is marked: a '*' in
    // the cell between its label and it, and the value in the changed-value colour. Nothing is
    // cleared first: each call writes over what the last one left; a value whose text and mark are
    // what this display last drew there, and which the window still shows, is not written again.
    // Text is cut at the window's right frame line. Returns 1.
    // With `origins`, a value not known shows as unknown and values are marked as value_marks says.
    int show(const GroupRecord& group, kit::WindowId window, const char* model, char display_kind,
             const RelayCopies* copies = nullptr, const ValueOrigins* origins = nullptr);
    // Forgets what was drawn: the next call draws every value as if for the first time.
    void forget();

private:
    struct Shown {
        std::string text;
        char marked = 0;
        int colour = -1;
        size_t width = 0;  // the cells the value took when last drawn
    };
    // The next value of the group, with its label at row/col.
    // `marked`: the character in the cell before the value ('*' a value not on the relay, '!' an
    // alarm where colours do not show), 0 for none.
    void draw_value(int row, int col, const char* label, std::string_view value, char marked, int colour);
    // Text at row/col in `colour`, cut at the window's inside right edge.
    void put(int row, int col, std::string_view text, int colour = -1) const;
    bool holds(int row, int col, std::string_view text, int colour = -1) const;

    std::vector<Shown> shown_;  // per value, in drawing order
    size_t next_ = 0;
    const GroupRecord* group_ = nullptr;
    kit::WindowId window_ = -1;
    int right_ = 0;  // the window's inside right edge
};

// The printf format of a numeric item of kind 1, 2, 3 or 12, built from the item's rule into one
// static buffer that the next call overwrites; for any other kind (or an item without a rule)
// the buffer is returned unchanged. A rule whose max is 0 gives a width digit of 1.
const char* group_value_format(int kind, const ItemDescriptor& item);
