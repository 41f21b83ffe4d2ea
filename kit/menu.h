#pragma once
// Menu bars with pull-downs. A bar holds entries in the order they are added; an entry either
// is chosen directly or opens a pull-down that hangs below it. Every entry has a text, a help
// text shown on the help line while it is highlighted, and a hot key: the first character of its
// text. Entries are named by ids the screen picks (a message number, an index): a run returns
// the id of the chosen entry.
//
// Keys: Left and Right move along the bar (wrapping); Down or Enter opens the highlighted
// pull-down (Enter chooses a bar entry without one); Up and Down move inside a pull-down
// (wrapping); Left and Right in an open pull-down go to the neighbouring bar entry and open its
// pull-down; Enter chooses; a hot key jumps to its entry and chooses it (on the bar a pull-down
// head's hot key opens it); Esc closes an open pull-down, and on the bar leaves without a choice;
// F1 or '?' shows the bar's help (set_help) and the run goes on where it was.
// Disabled entries and disabled pull-downs are drawn in the disabled colour; the highlight skips
// them and they are never chosen. There is no check-mark column. A pull-down longer than the
// screen below the bar scrolls, with arrows in the marker colour on its frame.
//
// The bar's window stays on the screen between runs (so that the dialogs a choice opens stand on
// top of it) and is destroyed with the MenuBar; pull-downs and the help line exist only while a
// run lasts. The bar remembers its highlighted entry, and each pull-down its highlighted item,
// from one run to the next.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/help_window.h"
#include "kit/menu_look.h"

namespace kit {

constexpr int MENU_DEFAULT_ROW = 2;
constexpr int MENU_DEFAULT_COL = 2;
constexpr int MENU_DEFAULT_SPACING = 3;

class MenuBar {
public:
    MenuBar() = default;
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    // A bar entry that is chosen directly. False when the id is already in use.
    bool add_entry(int id, std::string_view text, std::string_view help);
    // A bar entry that opens a pull-down (possibly empty). False when the id is in use.
    bool add_pulldown(int id, std::string_view text, std::string_view help);
    // An item at the end of pull-down `pulldown`. False when the id is in use or `pulldown` is
    // not a pull-down.
    bool add_item(int pulldown, int id, std::string_view text, std::string_view help);

    // Replaces the help text of entry or item `id`. False for an unknown id.
    bool set_help_text(int id, std::string_view help);

    // Disabling a pull-down's head disables the whole pull-down. False for an unknown id. The hot
    // key of a disabled bar entry rings the bell and puts its help text on the help line (a
    // disabled head's help can say why it holds nothing).

    bool set_enabled(int id, bool enabled);
    bool is_enabled(int id) const;

    // Screen row and column of the bar window's top-left corner (default row 2, column 2).
    void set_place(int row, int col);
    // Screen row and column where the help line starts; it runs to the right edge. A negative
    // row (the default) shows no help line.
    void set_help_place(int row, int col) { help_.place(row, col); }
    // Colour of the help line; default: the look's item colour.
    void set_help_colour(int colour) { help_colour_ = colour; }
    // The main keys, named at the right end of the help line.
    void set_keys_hint(std::string_view keys) { keys_hint_ = std::string(keys); }
    // What the help key shows (none: the key does nothing).
    void set_help(HelpCallback help) { help_window_ = std::move(help); }
    // Blank columns between the texts of two bar entries (default 3).
    void set_spacing(int spacing);
    // Colours, frame (single line by default) and shadow (the standard menu shadow by default).
    void set_look(const MenuLook& look);
    // The bar as a window's own menu line: one row without frame or shadow, for a bar that stands
    // inside a window of its own; pull-downs keep the look's frame and shadow.
    void set_menu_line(bool menu_line);
    void set_colours(const MenuColours& colours);

    // Runs the bar until a choice or Esc: the chosen entry's id, or none.
    std::optional<int> run();

    // The entries whose hot keys clash: for the bar and for each pull-down, every set of two or
    // more texts that begin with the same hot key (letters alike in either case), each set in the
    // order of its texts. Empty when every hot key is unique where it is pressed.
    std::vector<std::vector<std::string>> hot_key_clashes() const;
    // The texts of the bar's entries, or of the items of pull-down `pulldown`, in order (empty for
    // an id that is neither).
    std::vector<std::string> texts(std::optional<int> pulldown = std::nullopt) const;

    // The id of the highlighted (remembered) bar entry, or none.
    std::optional<int> highlighted() const;
    // The bar's window while it exists (a negative id before the first run).
    WindowId window() const { return bar_.get(); }

private:
    struct Entry {
        int id = 0;
        std::string text, help;
        bool enabled = true;
        bool head = false;  // opens a pull-down
        std::vector<Entry> items;
        int last = 0;  // remembered highlighted item of a pull-down
    };

    Entry* find(int id);
    const Entry* find(int id) const;
    bool selectable(int bar_index) const;
    int step_bar(int from, int direction) const;
    int step_item(const Entry& head, int from, int direction) const;
    int first_item(const Entry& head, int preferred) const;
    void build_bar();
    void draw_bar();
    void open_pulldown();
    void draw_pulldown();
    void show_help();

    std::vector<Entry> entries_;
    MenuLook look_;
    int help_colour_ = -1;
    std::string keys_hint_;
    HelpCallback help_window_;
    int row_ = MENU_DEFAULT_ROW, col_ = MENU_DEFAULT_COL;
    int spacing_ = MENU_DEFAULT_SPACING;
    bool menu_line_ = false;
    HelpLine help_;
    std::string note_;  // shown on the help line in place of the highlighted entry's help, once
    OwnedWindow bar_;
    std::vector<int> text_cols_;  // window column of each bar entry's text
    bool dirty_ = true;           // the bar window must be built again
    int current_ = -1;            // highlighted bar entry, index into entries_
    // While a run lasts:
    OwnedWindow pull_;
    int open_ = -1;     // index of the bar entry whose pull-down is open
    int item_ = -1;     // highlighted item in it
    int pull_top_ = 0;  // first item shown
};

}  // namespace kit
