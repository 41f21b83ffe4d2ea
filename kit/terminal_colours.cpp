#include "kit/terminal_colours.h"

namespace kit {

int cga_to_terminal_colour(int cga) {
    // CGA counts blue, green, red in its bits; the terminal counts red, green, blue.
    static constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return ORDER[cga & 7] + (cga & 8);
}

TerminalLook look_of(uint8_t attr, int colours) {
    TerminalLook look;
    int fg = attr & 0x0F;
    int bg = attr >> 4;  // with the top bit: 8 to 15, a bright background
    if (colours >= 16) {
        look.fg = cga_to_terminal_colour(fg);
        look.bg = cga_to_terminal_colour(bg);
    } else if (colours >= 8) {
        look.fg = cga_to_terminal_colour(fg & 7);
        look.bg = cga_to_terminal_colour(bg & 7);
        if (fg & 8) look.attrs |= LOOK_BOLD;
    } else {
        // Green, cyan, brown and light grey are the light backgrounds; black text on a dark
        // one reads as reverse video too.
        int back = bg & 7;
        bool light = back == 2 || back == 3 || back == 6 || back == 7;
        if (light || (back != 0 && (fg & 7) == 0)) {
            look.attrs |= LOOK_REVERSE;
        } else if (fg == 0 && back == 0) {
            look.blank = true;
        } else if ((fg & 7) == 1) {
            look.attrs |= LOOK_UNDERLINE;
        }
        if (fg & 8) look.attrs |= LOOK_BOLD;
    }
    return look;
}

int PairTable::pair(int fg, int bg, bool& created) {
    created = false;
    if (zero_white_on_black_ && fg == 7 && bg == 0) return 0;
    auto it = pairs_.find({fg, bg});
    if (it != pairs_.end()) return it->second;
    int n = int(pairs_.size()) + 1;
    if (n >= max_pairs_) return -1;
    pairs_.emplace(std::make_pair(fg, bg), n);
    created = true;
    return n;
}

}  // namespace kit
