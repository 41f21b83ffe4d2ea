#pragma once
// Pop-up lists: a framed box of text entries at a screen row and column, at most a given number
// of entries high (a longer list scrolls, with arrows on the frame where entries lie beyond the
// shown ones), with an optional help text per entry on a help line. Entries have no hot keys.
//
// Keys: Up and Down move the highlight (no wrap), PgUp and PgDn by a page, Home and End to the
// first and last entry; Enter chooses; Esc leaves without a choice; F1 or '?' shows the list's help
// (set_help).
//
// Entries are numbered from 0 in the order they were added: run() returns that number (a screen
// that counts from 1 adds 1). The list's window exists only while run() lasts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/help_window.h"
#include "kit/menu_look.h"

namespace kit {

constexpr int LIST_DEFAULT_HEIGHT = 10;

class PopupList {
public:
    void add(std::string_view text, std::string_view help = {});
    int size() const { return int(entries_.size()); }
    void clear() { entries_.clear(); }

    // Screen row and column of the box's top-left corner (its frame corner). A box that would
    // run past the screen's edge is moved back onto it.
    void set_place(int row, int col) {
        row_ = row;
        col_ = col;
    }
    // The most entries shown at once (the frame adds a row above and below).
    void set_max_height(int entries) { max_height_ = std::max(1, entries); }
    // Colours, frame (single line by default; any text of 6 to 11 characters, such as
    // FRAME_DOUBLE) and shadow (the standard menu shadow by default).
    void set_look(const MenuLook& look) { look_ = look; }
    void set_colours(const MenuColours& colours) { look_.colours = colours; }
    void set_frame(std::string_view chars) { look_.frame = std::string(chars); }
    // A title on the box's top frame line, from its left end; the box is at least as wide.
    void set_title(std::string_view text, int colour) {
        title_ = std::string(text);
        title_colour_ = colour;
    }
    // Where the help texts appear (negative row: nowhere, the default), and their colour
    // (default: the look's item colour).
    void set_help_place(int row, int col) { help_.place(row, col); }
    void set_help_colour(int colour) { help_colour_ = colour; }
    // The main keys, named at the right end of the help line.
    void set_keys_hint(std::string_view keys) { keys_hint_ = std::string(keys); }
    // What the help key shows (none: the key does nothing).
    void set_help(HelpCallback help) { help_window_ = std::move(help); }

    // The entry highlighted when the run starts (out of range: the first).
    void preselect(int index) { preselected_ = index; }
    // Preselects the first entry whose text equals `text`; false (and nothing changes) when none.
    bool preselect_text(std::string_view text);

    // The chosen entry (0-based), or none on Esc or for an empty list.
    std::optional<int> run();

private:
    struct Entry {
        std::string text, help;
    };
    void draw(WindowId w, int top, int current, int shown) const;

    std::vector<Entry> entries_;
    MenuLook look_;
    int row_ = 0, col_ = 0;
    int max_height_ = LIST_DEFAULT_HEIGHT;
    std::string title_;
    int title_colour_ = 0;
    int help_colour_ = -1;
    std::string keys_hint_;
    HelpCallback help_window_;
    int preselected_ = 0;
    HelpLine help_;
};

}  // namespace kit
