/*
 * Builds a menu bar and runs it until an entry or item is chosen or Esc is pressed on the bar.
 * Changes to the bar's entries, place or look only set dirty_, and the next run() builds the
 * window anew from them. run() then loops: it shows the help line, reads one key and acts on it,
 * for the bar while open_ is negative and otherwise for the open pull-down. current_, open_ and
 * item_ are indices, not ids; the drawing methods paint what these say, so they must be set before
 * a redraw.
 */
#include "kit/menu.h"

#include <algorithm>

#include "kit/screen.h"

namespace kit {

// Reuses the const search; casting const away is allowed because this overload runs only on a
// non-const bar. The pointer is good only until entries_ or the item list it points into grows.
MenuBar::Entry* MenuBar::find(int id) { return const_cast<Entry*>(static_cast<const MenuBar*>(this)->find(id)); }

// Bar entries and items share one set of ids, so both levels are searched. There is no third
// level: add_item accepts only a bar entry as the parent.
const MenuBar::Entry* MenuBar::find(int id) const {
    for (const Entry& e : entries_) {
        if (e.id == id) return &e;
        for (const Entry& i : e.items)
            if (i.id == id) return &i;
    }
    return nullptr;
}

bool MenuBar::add_entry(int id, std::string_view text, std::string_view help) {
    if (find(id)) return false;
    entries_.push_back(Entry{id, std::string(text), std::string(help)});
    dirty_ = true;
    return true;
}

bool MenuBar::add_pulldown(int id, std::string_view text, std::string_view help) {
    // After a refusal nothing was appended, and back() below would mark some other entry as a
    // head.
    if (!add_entry(id, text, help)) return false;
    entries_.back().head = true;
    return true;
}

bool MenuBar::add_item(int pulldown, int id, std::string_view text, std::string_view help) {
    if (find(id)) return false;
    for (Entry& e : entries_)
        if (e.id == pulldown && e.head) {
            e.items.push_back(Entry{id, std::string(text), std::string(help)});
            // dirty_ stays as it is: the bar does not show items, and a pull-down's window is
            // sized afresh each time it opens.
            return true;
        }
    return false;
}

bool MenuBar::set_enabled(int id, bool enabled) {
    Entry* e = find(id);
    if (!e) return false;
    if (e->enabled != enabled) {
        e->enabled = enabled;
        // Redraws at once so that a bar left on the screen between runs shows the change. While
        // dirty_ is set this must wait, because text_cols_ may lack a column for entries added
        // since the last build and draw_bar() indexes it for every entry.
        if (bar_.get() >= 0 && !dirty_) draw_bar();
    }
    return true;
}

bool MenuBar::set_help_text(int id, std::string_view help) {
    Entry* e = find(id);
    if (!e) return false;
    e->help = std::string(help);
    return true;
}

bool MenuBar::is_enabled(int id) const {
    const Entry* e = find(id);
    return e && e->enabled;
}

void MenuBar::set_place(int row, int col) {
    row_ = row;
    col_ = col;
    dirty_ = true;
}

void MenuBar::set_spacing(int spacing) {
    spacing_ = std::max(0, spacing);
    dirty_ = true;
}

void MenuBar::set_look(const MenuLook& look) {
    look_ = look;
    dirty_ = true;
}

void MenuBar::set_colours(const MenuColours& colours) {
    look_.colours = colours;
    dirty_ = true;
}

std::vector<std::string> MenuBar::texts(std::optional<int> pulldown) const {
    std::vector<std::string> out;
    if (!pulldown) {
        for (const Entry& e : entries_) out.push_back(e.text);
        return out;
    }
    for (const Entry& e : entries_)
        if (e.id == *pulldown && e.head)
            for (const Entry& i : e.items) out.push_back(i.text);
    return out;
}

// Each text not yet in a set is compared with the later ones on its level. With "Save", "Open",
// "Sort" the first pass gathers "Save" and "Sort" and marks "Sort" as taken, so it does not start
// a second set. Empty texts have no hot key and are passed over.
std::vector<std::vector<std::string>> MenuBar::hot_key_clashes() const {
    std::vector<std::vector<std::string>> clashes;
    auto check = [&](const std::vector<Entry>& level) {
        std::vector<bool> taken(level.size(), false);
        for (size_t a = 0; a < level.size(); ++a) {
            if (taken[a] || level[a].text.empty()) continue;
            std::vector<std::string> same{level[a].text};
            for (size_t b = a + 1; b < level.size(); ++b)
                if (!taken[b] && !level[b].text.empty() &&
                    hot_key_matches(static_cast<unsigned char>(level[b].text[0]), level[a].text[0])) {
                    taken[b] = true;
                    same.push_back(level[b].text);
                }
            if (same.size() > 1) clashes.push_back(std::move(same));
        }
    };
    check(entries_);
    for (const Entry& e : entries_)
        if (e.head) check(e.items);
    return clashes;
}

// current_ is -1 before the first run, and also after a run that found no enabled entry.
std::optional<int> MenuBar::highlighted() const {
    if (current_ < 0 || current_ >= int(entries_.size())) return std::nullopt;
    return entries_[size_t(current_)].id;
}

bool MenuBar::selectable(int k) const { return k >= 0 && k < int(entries_.size()) && entries_[size_t(k)].enabled; }

// The next selectable bar entry from `from` in `direction` (wrapping), or -1 when none is.
int MenuBar::step_bar(int from, int direction) const {
    // Adding n before the second remainder keeps the index from going negative: with n = 4, from =
    // 0 and direction -1, the first step gives (-1 + 4) % 4 = 3. The last step, s = n, tests
    // `from` itself, so a lone selectable entry is its own neighbour. With no entries the loop
    // does not run, which also avoids a division by zero.
    int n = int(entries_.size());
    for (int s = 1; s <= n; ++s) {
        int k = ((from + direction * s) % n + n) % n;
        if (selectable(k)) return k;
    }
    return -1;
}

// The same wrapping search as step_bar(), over the items of one pull-down.
int MenuBar::step_item(const Entry& head, int from, int direction) const {
    int n = int(head.items.size());
    for (int s = 1; s <= n; ++s) {
        int k = ((from + direction * s) % n + n) % n;
        if (head.items[size_t(k)].enabled) return k;
    }
    return -1;
}

// `preferred` when it can be highlighted, else the next item that can, or -1.
int MenuBar::first_item(const Entry& head, int preferred) const {
    int n = int(head.items.size());
    if (n == 0) return -1;
    // Brings a remembered index into range before it is used; the empty list has to be ruled out
    // first, since clamp needs a range that is not reversed.
    preferred = std::clamp(preferred, 0, n - 1);
    if (head.items[size_t(preferred)].enabled) return preferred;
    return step_item(head, preferred, 1);
}

void MenuBar::set_menu_line(bool menu_line) {
    menu_line_ = menu_line;
    dirty_ = true;
}

// Lays the texts out from left to right, with one blank column inside each end. Framed, with
// spacing 3, "File" and "Edit" start at columns 2 and 9, and the width is 13 + 1 + 1 = 15.
// text_cols_ is filled here and later used by draw_bar() and open_pulldown(), so it must match
// entries_. The texts themselves are not written until draw_bar().
void MenuBar::build_bar() {
    bool framed = !menu_line_ && look_.frame.size() >= 6;
    int m = framed ? 1 : 0;
    text_cols_.clear();
    int col = m + 1;
    for (size_t k = 0; k < entries_.size(); ++k) {
        if (k > 0) col += spacing_;
        text_cols_.push_back(col);
        col += int(entries_[k].text.size());
    }
    int width = col + 1 + m;
    bar_ = OwnedWindow(create_window(1 + 2 * m, width, look_.colours.background));
    set_visible_part(bar_, row_, col_, 1 + 2 * m, width, 0);
    if (menu_line_) {
        // Works on a copy, so that look_ keeps its frame and shadow for the pull-downs.
        MenuLook line = look_;
        line.frame.clear();
        line.shadow_side = 0;
        apply_look(bar_, line);
    } else {
        apply_look(bar_, look_);
    }
    dirty_ = false;
}

void MenuBar::draw_bar() {
    const MenuColours& c = look_.colours;
    int row = has_frame(bar_) ? 1 : 0;
    for (size_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        int col = text_cols_[k];
        // Disabled is tested first, so a disabled entry is not drawn as highlighted even if
        // current_ points at it. Only a plain entry gets its first character in the hot key
        // colour; an empty text paints none.
        if (!e.enabled) {
            write_text(bar_, row, col, e.text, c.disabled);
        } else if (int(k) == current_) {
            write_text(bar_, row, col, e.text, c.highlight);
        } else {
            write_text(bar_, row, col, e.text, c.item);
            paint(bar_, row, col, e.text.empty() ? 0 : 1, c.hot_key);
        }
    }
}

// Needs current_ to be a pull-down head and the bar to be built, since the place comes from
// text_cols_ and the bar's height.
void MenuBar::open_pulldown() {
    const Entry& head = entries_[size_t(current_)];
    bool framed = look_.frame.size() >= 6;
    int m = framed ? 1 : 0;
    size_t longest = 0;
    for (const Entry& i : head.items) longest = std::max(longest, i.text.size());
    int width = int(longest) + 2 + 2 * m;
    int bar_rows = window_rows(bar_);
    // Hang below the entry, with the items' text under the entry's text; a pull-down longer
    // than the screen below the bar shows what fits and scrolls.
    int screen_row = row_ + bar_rows;
    // The last screen row is kept free. With 25 rows, a framed bar at row 2 ends at row 4, so the
    // pull-down starts at row 5 and has room for 25 - 1 - 5 - 2 = 17 items; with 20 items it
    // scrolls.
    int room = std::max(1, SCREEN_ROWS - 1 - screen_row - 2 * m);
    int height = std::min(std::max(1, int(head.items.size())), room) + 2 * m;
    if (head.items.empty()) height = std::max(2 * m, 1);
    // Items are written one blank in from the edge or frame, so stepping back 1 + m columns puts
    // their text right under the entry's. The clamp then shifts a box that would cross the right
    // edge to the left.
    int screen_col = col_ + text_cols_[size_t(current_)] - 1 - m;
    screen_col = std::clamp(screen_col, 0, std::max(0, SCREEN_COLS - width));
    pull_ = OwnedWindow(create_window(height, width, look_.colours.background));
    set_visible_part(pull_, screen_row, screen_col, height, width, 0);
    apply_look(pull_, look_);
    open_ = current_;
    // Starts on the remembered item or, if that is disabled, on the next enabled one; -1 when
    // there is none to highlight.
    item_ = first_item(head, head.last);
    pull_top_ = 0;
    draw_pulldown();
    show_window(pull_);
}

void MenuBar::draw_pulldown() {
    const MenuColours& c = look_.colours;
    const Entry& head = entries_[size_t(open_)];
    int m = has_frame(pull_) ? 1 : 0;
    int inner = window_cols(pull_) - 2 * m;
    int shown = std::min(int(head.items.size()), window_rows(pull_) - 2 * m);
    // Scrolls only as far as needed to keep the highlight in view. With 5 rows shown from item 0
    // and the highlight on item 7, the range is 3 to 7 and the top becomes 3; moving up to item 2
    // then makes the top 2.
    if (item_ >= 0) pull_top_ = std::clamp(pull_top_, std::max(0, item_ - shown + 1), item_);
    for (int r = 0; r < shown; ++r) {
        size_t k = size_t(pull_top_ + r);
        const Entry& e = head.items[k];
        int row = m + r;
        std::string line = " " + e.text;
        // Padded to the full inner width so that the highlight covers the whole row and scrolling
        // leaves no remains of a longer text.
        line.resize(size_t(std::max(0, inner)), ' ');
        if (!e.enabled) {
            write_text(pull_, row, m, line, c.disabled);
        } else if (int(k) == item_) {
            write_text(pull_, row, m, line, c.highlight);
        } else {
            write_text(pull_, row, m, line, c.item);
            paint(pull_, row, m + 1, e.text.empty() ? 0 : 1, c.hot_key);
        }
    }
    // Both arrow places are rewritten on each draw, with the frame's own line character where
    // nothing lies beyond, so an arrow goes away once its end is reached.
    if (m && shown < int(head.items.size())) {
        int col = window_cols(pull_) - 2, last = window_rows(pull_) - 1;
        char h = look_.frame[0];
        bool above = pull_top_ > 0, below = pull_top_ + shown < int(head.items.size());
        write_text(pull_, 0, col, std::string(1, above ? char(ARROW_UP) : h), above ? c.marker : c.frame);
        write_text(pull_, last, col, std::string(1, below ? char(ARROW_DOWN) : h), below ? c.marker : c.frame);
    }
}

void MenuBar::show_help() {
    if (!help_.placed()) return;
    int colour = help_colour_ >= 0 ? help_colour_ : look_.colours.item;
    std::string_view text;
    // A note comes before the highlighted item's help, and that before the bar entry's. An open
    // pull-down without a highlighted item falls back to its head's help.
    if (!note_.empty())
        text = note_;
    else if (open_ >= 0 && item_ >= 0)
        text = entries_[size_t(open_)].items[size_t(item_)].help;
    else if (current_ >= 0)
        text = entries_[size_t(current_)].help;
    help_.show(text, colour, keys_hint_);
}

std::optional<int> MenuBar::run() {
    if (dirty_ || bar_.get() < 0) build_bar();
    // The remembered entry is kept if still enabled; otherwise the first enabled one is taken, or
    // -1 if there is none.
    if (!selectable(current_)) current_ = selectable(0) ? 0 : step_bar(0, 1);
    draw_bar();
    show_window(bar_);
    open_ = -1;
    item_ = -1;

    // Whatever way the run ends, the pull-down and the help line go with it.
    struct Closer {
        MenuBar& m;
        ~Closer() {
            m.pull_.reset();
            m.help_.close();
            m.open_ = -1;
            m.item_ = -1;
        }
    } closer{*this};

    auto close_pulldown = [&] {
        pull_.reset();
        open_ = -1;
        item_ = -1;
    };
    auto choose = [&](Entry& head, int k) -> int {
        // Remembered here too, because a hot key chooses an item without first moving the
        // highlight to it.
        head.last = k;
        return head.items[size_t(k)].id;
    };

    for (;;) {
        show_help();
        // Cleared after it is shown but before the wait, so a note stays up until the next key and
        // is gone at the following turn.
        note_.clear();
        int key = read_key();
        // Handled ahead of the menu's own keys, so the highlight and an open pull-down stay as
        // they are.
        if (help_window_ && is_help_key(key)) {
            help_window_();
            continue;
        }
        if (open_ < 0) {
            if (key == keys::ESC) return std::nullopt;
            int target = -1;
            bool activate = false;
            if (key == keys::LEFT || key == keys::RIGHT) {
                if (current_ >= 0) target = step_bar(current_, key == keys::LEFT ? -1 : 1);
            } else if (key == keys::DOWN || key == keys::ENTER) {
                if (selectable(current_)) {
                    target = current_;
                    // Down on an entry without a pull-down leaves this false and so only redraws
                    // the bar; Enter activates either kind.
                    activate = key == keys::ENTER || entries_[size_t(current_)].head;
                }
            } else {
                // Enabled entries are tried first, so one that shares its hot key with a disabled
                // entry still gets the key.
                for (size_t k = 0; k < entries_.size(); ++k)
                    if (selectable(int(k)) && !entries_[k].text.empty() && hot_key_matches(key, entries_[k].text[0])) {
                        target = int(k);
                        activate = true;
                        break;
                    }
                // A disabled entry's hot key says why it cannot be chosen.
                for (size_t k = 0; target < 0 && k < entries_.size(); ++k)
                    if (!entries_[k].enabled && !entries_[k].text.empty() &&
                        hot_key_matches(key, entries_[k].text[0])) {
                        beep();
                        note_ = entries_[k].help;
                        break;
                    }
            }
            if (target < 0) continue;
            current_ = target;
            draw_bar();
            if (!activate) continue;
            if (!entries_[size_t(current_)].head) return entries_[size_t(current_)].id;
            open_pulldown();
            continue;
        }

        Entry& head = entries_[size_t(open_)];
        if (key == keys::ESC) {
            close_pulldown();
        } else if (key == keys::UP || key == keys::DOWN) {
            if (item_ >= 0) {
                int k = step_item(head, item_, key == keys::UP ? -1 : 1);
                if (k >= 0) item_ = k;
                // Stored on every move, so the pull-down reopens on this item even after Esc.
                head.last = item_;
                draw_pulldown();
            }
        } else if (key == keys::LEFT || key == keys::RIGHT) {
            int k = step_bar(current_, key == keys::LEFT ? -1 : 1);
            // When no other entry is selectable the search comes back to the same one, and the
            // pull-down simply stays open. Moving to an entry without a pull-down leaves none
            // open, and the next key is then handled as a bar key.
            if (k >= 0 && k != current_) {
                close_pulldown();
                current_ = k;
                draw_bar();
                if (entries_[size_t(current_)].head) open_pulldown();
            }
        } else if (key == keys::ENTER) {
            if (item_ >= 0) return choose(head, item_);
        } else {
            for (size_t k = 0; k < head.items.size(); ++k)
                if (head.items[k].enabled && !head.items[k].text.empty() && hot_key_matches(key, head.items[k].text[0]))
                    return choose(head, int(k));
            // A disabled item's hot key says why it cannot be chosen, as on the bar.
            for (const Entry& item : head.items)
                if (!item.enabled && !item.text.empty() && hot_key_matches(key, item.text[0])) {
                    beep();
                    note_ = item.help;
                    break;
                }
        }
    }
}

}  // namespace kit
