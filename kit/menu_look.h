#pragma once
// The look every menu bar, pull-down and pop-up list of the kit shares: the eight menu colours,
// the frame characters, the shadow, and the help line where the highlighted entry explains
// itself.
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/window.h"

// The eight colours of a menu: the screen conventions give them by display kind.
struct MenuColours {
    int marker;
    int frame;
    int item;
    int shadow;
    int hot_key;
    int background;
    int disabled;
    int highlight;
};

// Every menu's shadow: the full block on the bottom-right side.
constexpr uint8_t MENU_SHADOW_CHAR = 219;
constexpr int MENU_SHADOW_SIDE = 6;

namespace kit {

// Frame texts of eleven characters: horizontal line, vertical line, the corners top-left,
// top-right, bottom-right, bottom-left, then the T pieces (top, right, bottom, left) and the cross.
inline constexpr char FRAME_SINGLE[] = "\xC4\xB3\xDA\xBF\xD9\xC0\xC2\xB4\xC1\xC3\xC5";
inline constexpr char FRAME_DOUBLE[] = "\xCD\xBA\xC9\xBB\xBC\xC8\xCB\xB9\xCA\xCC\xCE";

// Scroll arrows drawn on the frame of a list that holds more entries than it shows.
constexpr uint8_t ARROW_UP = 0x18;
constexpr uint8_t ARROW_DOWN = 0x19;

struct MenuLook {
    // Until a screen hands in the colours of its display kind, the colours of a display that is
    // not a colour one.
    MenuColours colours{10, 9, 2, 7, 10, 1, 1, 24};
    std::string frame = FRAME_SINGLE;    // at least six characters; empty: no frame
    int shadow_side = MENU_SHADOW_SIDE;  // 0: no shadow
    uint8_t shadow_char = MENU_SHADOW_CHAR;
};

// Menu colours that draw everything in one logical colour, for lists shown in a single colour.
// The highlight takes the logical colour whose attribute is `colour`'s with foreground and
// background swapped (so that it stays visible), found in the colour table as it stands now;
// when the table holds none, `highlight` (or, when that is negative, `colour` itself).
MenuColours one_colour(int colour, int highlight = -1);

// Draws the frame and the shadow of `look` on a menu window, in the look's colours.
void apply_look(WindowId w, const MenuLook& look);

// The help line: one screen row from a column to the right edge, showing the help text of the
// highlighted entry with the rest of the row cleared. Its window lives from the first show until
// close() or the end of the owner.
class HelpLine {
public:
    // A negative row: no help line is shown.
    void place(int row, int col) {
        row_ = row;
        col_ = col;
    }
    bool placed() const { return row_ >= 0 && row_ < SCREEN_ROWS && col_ >= 0 && col_ < SCREEN_COLS; }
    // `keys`, when given, names the screen's main keys at the right end of the row; the text
    // gives way to it.
    void show(std::string_view text, int colour, std::string_view keys = {});
    void close() { window_.reset(); }

private:
    int row_ = -1;
    int col_ = 0;
    OwnedWindow window_;
};

// True when `key` is the hot key of an entry whose text begins with `first` (letters compared
// without regard to case).
bool hot_key_matches(int key, char first);

}  // namespace kit
