/*
 * Works out where the fixed-size screen stands on a terminal and translates between the two.
 * fit_screen settles the offsets and the row left out, if one must be. ScreenFit::row_of then maps
 * screen rows to terminal rows, and terminal_cell goes the other way, so their fold arithmetic
 * must stay in step.
 */
#include "kit/screen_fit.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace kit {
namespace {

bool same_row(const Grid& g, int a, int b) { return std::memcmp(g.cells[a], g.cells[b], sizeof g.cells[a]) == 0; }

// A row that repeats a neighbour: folding it away loses nothing.
bool repeats_neighbour(const Grid& g, int r) {
    return (r > 0 && same_row(g, r, r - 1)) || (r + 1 < SCREEN_ROWS && same_row(g, r, r + 1));
}

int letters_and_digits(const Grid& g, int r) {
    int n = 0;
    for (const ScreenCell& c : g.cells[r]) n += (std::isalnum(c.ch) || (c.ch >= 0x80 && c.ch <= 0xA8)) ? 1 : 0;
    return n;
}

int fold_of(const Grid& g, int was_folded) {
    // -1 equals no row, so a hidden cursor protects none.
    int cursor = g.cursor_visible ? g.cursor_row : -1;
    auto may_fold = [&](int r) { return r >= 0 && r < SCREEN_ROWS && r != cursor; };
    if (may_fold(was_folded) && repeats_neighbour(g, was_folded)) return was_folded;
    // From the bottom up: the lower rows of the full-screen windows are the quietest.
    for (int r = SCREEN_ROWS - 1; r >= 0; --r)
        if (may_fold(r) && repeats_neighbour(g, r)) return r;
    int best = -1, best_count = 0;
    for (int r = SCREEN_ROWS - 1; r >= 0; --r) {
        if (!may_fold(r)) continue;
        int n = letters_and_digits(g, r);
        // Going upwards, a strict "less" keeps the lowest row of equals, except that the previous
        // fold wins a tie. With rows 24, 10 and 3 equal and 10 folded before, 10 replaces 24 and 3
        // does not replace 10.
        if (best < 0 || n < best_count || (n == best_count && r == was_folded)) {
            best = r;
            best_count = n;
        }
    }
    return best;
}

}  // namespace

int ScreenFit::row_of(int r) const {
    if (too_small || r < 0 || r >= SCREEN_ROWS || r == folded) return -1;
    return top + (folded >= 0 && r > folded ? r - 1 : r);
}

ScreenFit fit_screen(const Grid& grid, int rows, int cols, int was_folded) {
    ScreenFit fit;
    fit.rows = rows;
    fit.cols = cols;
    fit.backdrop = grid.backdrop;
    // Returning here leaves `folded` at -1, so the earlier fold is not carried through a too-small
    // spell.
    if (rows < MIN_TERMINAL_ROWS || cols < MIN_TERMINAL_COLS) {
        fit.too_small = true;
        return fit;
    }
    fit.left = (cols - SCREEN_COLS) / 2;
    // Only 24 rows can get here, so folding one row is enough and `top` stays 0.
    if (rows < SCREEN_ROWS)
        fit.folded = fold_of(grid, was_folded);
    else
        fit.top = (rows - SCREEN_ROWS) / 2;
    return fit;
}

ScreenCell terminal_cell(const Grid& grid, const ScreenFit& fit, int row, int col) {
    int c = col - fit.left;
    if (fit.too_small || c < 0 || c >= SCREEN_COLS) return fit.backdrop;
    int r = row - fit.top;
    // With row 10 folded, terminal row 10 shows screen row 11.
    if (fit.folded >= 0 && r >= fit.folded) ++r;
    if (r < 0 || r >= SCREEN_ROWS) return fit.backdrop;
    return grid.cells[r][c];
}

std::string size_request(int rows, int cols) {
    if (rows >= SCREEN_ROWS && cols >= SCREEN_COLS) return {};
    return "\x1b[8;" + std::to_string(std::max(rows, SCREEN_ROWS)) + ";" + std::to_string(std::max(cols, SCREEN_COLS)) +
           "t";
}

}  // namespace kit
