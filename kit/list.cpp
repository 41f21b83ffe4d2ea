/*
 * Shows a popup list and returns the index of the chosen entry, or nothing on Esc or when the list
 * is empty. run sizes and places the window once, then repeats scroll, draw, help line and key
 * until a choice ends the loop. draw changes no list state: run hands it the first visible entry,
 * the current one and the row count.
 */
#include "kit/list.h"

#include <algorithm>

#include "kit/screen.h"

namespace kit {

void PopupList::add(std::string_view text, std::string_view help) {
    entries_.push_back(Entry{std::string(text), std::string(help)});
}

// The first exact match wins among duplicates, and a miss leaves the earlier preselection in
// place.
bool PopupList::preselect_text(std::string_view text) {
    for (size_t k = 0; k < entries_.size(); ++k)
        if (entries_[k].text == text) {
            preselected_ = int(k);
            return true;
        }
    return false;
}

void PopupList::draw(WindowId w, int top, int current, int shown) const {
    const MenuColours& c = look_.colours;
    int m = has_frame(w) ? 1 : 0;
    int inner = window_cols(w) - 2 * m;
    for (int r = 0; r < shown; ++r) {
        int k = top + r;
        std::string line = " " + entries_[size_t(k)].text;
        // Pads short entries so the highlight spans the inner width, and cuts long ones before the
        // frame.
        line.resize(size_t(std::max(0, inner)), ' ');
        write_text(w, m + r, m, line, k == current ? c.highlight : c.item);
    }
    if (m) {
        // Arrows on the right end of the top and bottom frame lines when entries lie beyond.
        int col = window_cols(w) - 2;
        int last = window_rows(w) - 1;
        // The plain frame line is written back where no arrow is due, which wipes one left by an
        // earlier draw.
        uint8_t h = uint8_t(look_.frame[0]);
        write_text(w, 0, col, std::string(1, char(top > 0 ? ARROW_UP : h)), top > 0 ? c.marker : c.frame);
        bool more = top + shown < int(entries_.size());
        write_text(w, last, col, std::string(1, char(more ? ARROW_DOWN : h)), more ? c.marker : c.frame);
    }
}

std::optional<int> PopupList::run() {
    int n = int(entries_.size());
    if (n == 0) return std::nullopt;
    bool framed = look_.frame.size() >= 6;
    int m = framed ? 1 : 0;
    size_t longest = 0;
    for (const Entry& e : entries_) longest = std::max(longest, e.text.size());
    int shown = std::min(n, max_height_);
    int height = shown + 2 * m;
    // Wide enough for the longest entry and for the title on the frame.
    int width = std::max({int(longest) + 2 + 2 * m, 2 * m + 1, title_.empty() ? 0 : int(title_.size()) + 2 + 2 * m});
    int row = std::clamp(row_, 0, std::max(0, SCREEN_ROWS - height));
    int col = std::clamp(col_, 0, std::max(0, SCREEN_COLS - width));

    OwnedWindow w(create_window(height, width, look_.colours.background));
    set_visible_part(w, row, col, height, width, 0);
    apply_look(w, look_);
    if (!title_.empty()) set_label(w, SIDE_TOP, 0, title_, title_colour_);

    // Closes the help line on each way out of run, including an exception from read_key.
    struct HelpCloser {
        HelpLine& h;
        ~HelpCloser() { h.close(); }
    } help_closer{help_};

    int current = (preselected_ >= 0 && preselected_ < n) ? preselected_ : 0;
    int top = std::max(0, current - shown + 1);
    int colour = help_colour_ >= 0 ? help_colour_ : look_.colours.item;
    show_window(w);
    for (;;) {
        // Scrolls just far enough to keep the current entry in view: with 4 rows and top 0, Down
        // to entry 4 raises the lower bound to 1, and top follows.
        top = std::clamp(top, std::max(0, current - shown + 1), current);
        draw(w, top, current, shown);
        help_.show(entries_[size_t(current)].help, colour, keys_hint_);
        int key = read_key();
        if (help_window_ && is_help_key(key)) {
            help_window_();
            continue;
        }
        switch (key) {
        case keys::ESC: return std::nullopt;
        case keys::ENTER: return current;
        case keys::UP: current = std::max(0, current - 1); break;
        case keys::DOWN: current = std::min(n - 1, current + 1); break;
        case keys::PGUP:
            current = std::max(0, current - shown);
            top = std::max(0, top - shown);
            break;
        case keys::PGDN:
            // Moving top by the same page keeps the bar on its row until the end nears: with 10
            // entries and 4 rows, current 1 goes to 5 and 9 while top goes from 0 to 4 and 6.
            current = std::min(n - 1, current + shown);
            top = std::min(std::max(0, n - shown), top + shown);
            break;
        case keys::HOME: current = 0; break;
        case keys::END: current = n - 1; break;
        default: break;
        }
    }
}

}  // namespace kit
