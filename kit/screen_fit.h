#pragma once
// How the 80 x 25 screen stands on the terminal the user has. A larger terminal shows it centred,
// with the screen's backdrop (Grid::backdrop) around it. A terminal of 24 rows shows 24 of the 25
// rows: the row folded away is one that repeats the row above or below it (a blank line inside a
// frame, a line of the background pattern), so nothing is lost; only a screen without such a row
// loses the row with the fewest letters and digits. The row with the cursor is never folded, so
// the field being typed in is always in sight, and the fold stays where it was while that row
// can still go without loss, so the screen does not jump. A smaller terminal shows a notice.
#include <string>

#include "kit/screen.h"

namespace kit {

// The smallest terminal the screen runs on.
constexpr int MIN_TERMINAL_ROWS = SCREEN_ROWS - 1;
constexpr int MIN_TERMINAL_COLS = SCREEN_COLS;

struct ScreenFit {
    int rows = SCREEN_ROWS, cols = SCREEN_COLS;  // the terminal's size
    int top = 0, left = 0;                       // where screen row 0 (or the first shown) and column 0 stand
    int folded = -1;                             // the screen row not shown; -1: every row is shown
    bool too_small = false;                      // below 80 x 24: nothing of the screen is shown
    ScreenCell backdrop{' ', 0x07};
    // The terminal row of screen row `r`; -1 when it is folded away or the terminal too small.
    int row_of(int r) const;
    bool operator==(const ScreenFit&) const = default;
};

// Places `grid` on a terminal of `rows` x `cols`; `was_folded` is the row the last placement
// folded away (-1 none).
ScreenFit fit_screen(const Grid& grid, int rows, int cols, int was_folded = -1);

// What the terminal shows at its row `row`, column `col`: a cell of the grid or the backdrop.
ScreenCell terminal_cell(const Grid& grid, const ScreenFit& fit, int row, int col);

// The request that asks an xterm-like terminal of `rows` x `cols` to grow to at least 80 x 25
// (CSI 8 ; rows ; cols t), keeping a larger side as it is; empty when it is large enough.
std::string size_request(int rows, int cols);

}  // namespace kit
