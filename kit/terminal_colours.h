#pragma once
// How a video attribute (CGA: background in the high four bits, foreground in the low four, the
// top bit a bright background) looks on a terminal, as colour numbers and text attributes. Kept
// apart from curses so that it can be checked without a terminal.
#include <cstdint>
#include <map>
#include <utility>

namespace kit {

// Text attributes of a look (the terminal backend turns them into curses ones).
constexpr unsigned LOOK_BOLD = 1;
constexpr unsigned LOOK_REVERSE = 2;
constexpr unsigned LOOK_UNDERLINE = 4;

struct TerminalLook {
    int fg = -1;  // terminal colour number, -1 on a monochrome terminal
    int bg = -1;
    unsigned attrs = 0;  // LOOK_* bits
    bool blank = false;  // the cell shows as a blank (monochrome black on black)
    bool operator==(const TerminalLook&) const = default;
};

// The terminal's colour number (curses order: 0 black, 1 red, 2 green, 3 yellow, 4 blue,
// 5 magenta, 6 cyan, 7 white, 8 to 15 bright) of CGA colour 0 to 15.
int cga_to_terminal_colour(int cga);

// The look of `attr` on a terminal with `colours` colours: with 16 or more, bright foregrounds
// and backgrounds are the bright colours; with 8, a bright foreground is bold and a bright
// background shows as its dark colour; with fewer, the monochrome adapter's rules (a light
// background, or black text on a coloured one, is reverse video, bright is bold, foreground 1 on
// a dark background is underlined, black on black is blank).
TerminalLook look_of(uint8_t attr, int colours);

// Colour pairs made on demand: the pair of each foreground and background, numbered from 1 in
// the order they are first asked for. Pair 0 is white on black when `zero_white_on_black`, and
// else the terminal's own default colours (not one of ours).
class PairTable {
public:
    explicit PairTable(int max_pairs, bool zero_white_on_black = true)
        : max_pairs_(max_pairs), zero_white_on_black_(zero_white_on_black) {}
    // The pair number, or -1 when the terminal has no pairs left. `created` tells whether the
    // pair is new (the caller then defines it on the terminal).
    int pair(int fg, int bg, bool& created);
    void clear() { pairs_.clear(); }

private:
    int max_pairs_;
    bool zero_white_on_black_;
    std::map<std::pair<int, int>, int> pairs_;
};

}  // namespace kit
