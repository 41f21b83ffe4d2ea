/*
 * Turns a look into calls on the window layer and keeps the one-row window of the help line. The
 * first show() at a valid place creates that window; later calls refill it until close().
 */
#include "kit/menu_look.h"

#include <algorithm>

namespace kit {

MenuColours one_colour(int colour, int highlight) {
    uint8_t a = colour_attribute(colour);
    uint8_t swapped = uint8_t(((a & 0x0F) << 4) | ((a >> 4) & 0x0F));
    int chosen = highlight >= 0 ? highlight : colour;
    // The lowest matching colour from 1 up wins. Attribute 0x1F looks for 0xF1; 0x77 swaps to
    // itself and could not stand out, so the fallback stays.
    for (int c = 1; c < 256; ++c)
        if (colour_attribute(c) == swapped && swapped != a) {
            chosen = c;
            break;
        }
    return MenuColours{colour, colour, colour, colour, colour, colour, colour, chosen};
}

void apply_look(WindowId w, const MenuLook& look) {
    if (look.frame.size() >= 6) set_frame(w, look.frame, look.colours.frame);
    if (look.shadow_side) set_shadow(w, look.shadow_side, look.shadow_char, look.colours.shadow);
}

void HelpLine::show(std::string_view text, int colour, std::string_view keys) {
    if (!placed()) return;
    int width = SCREEN_COLS - col_;
    if (window_.get() < 0) {
        window_ = OwnedWindow(create_window(1, width, colour));
        set_visible_part(window_, row_, col_, 1, width, 0);
    }
    set_fill_colour(window_, colour);
    clear_window(window_);
    // The keys end one column short of the edge, with two blanks before them. At width 80, ten
    // characters of keys start at column 69 and leave the text 67.
    int keys_col = keys.empty() ? width : std::max(0, width - 1 - int(keys.size()));
    size_t room = size_t(keys.empty() ? width : std::max(0, keys_col - 2));
    write_text(window_, 0, 0, text.substr(0, std::min(room, text.size())), colour);
    if (!keys.empty()) write_text(window_, 0, keys_col, keys.substr(0, size_t(width - keys_col)), colour);
    show_window(window_);
}

bool hot_key_matches(int key, char first) {
    // Codes above 255 are keys without a character, and an empty entry has no hot key.
    if (key <= 0 || key > 255 || first == 0) return false;
    auto fold = [](int c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; };
    return fold(key) == fold(static_cast<unsigned char>(first));
}

}  // namespace kit
