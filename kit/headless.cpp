/*
 * Plays a terminal in memory: keys come from a queue, time is a counter that key_within advances,
 * and fit_screen places the presented grid on the pretended size. terminal_text and terminal_cell
 * read that placed grid, while grid and text compose the screen afresh, so the two can differ
 * until the next present.
 */
#include "kit/headless.h"

#include <algorithm>

namespace kit {

HeadlessBackend::HeadlessBackend(bool colour, HeadlessTerminal terminal)
    : colour_(colour), rows_(terminal.rows), cols_(terminal.cols) {
    // The terminal backend asks a small terminal to grow before it draws anything.
    std::string request = size_request(rows_, cols_);
    sent_ += request;
    if (!request.empty() && terminal.honours_size_request) {
        rows_ = std::max(rows_, SCREEN_ROWS);
        cols_ = std::max(cols_, SCREEN_COLS);
    }
}

bool HeadlessBackend::key_within(int64_t ns) {
    ++waits;
    // Runs before the queue is checked, so a key scripted here ends the wait with the clock
    // unmoved.
    if (on_wait) on_wait(*this, ns);
    if (!script_.empty()) return true;
    if (ns > 0) now_ns += ns;
    return false;
}

void HeadlessBackend::place() {
    ScreenFit fit = fit_screen(presented_, rows_, cols_, fit_.folded);
    if (!drawn_ || !(fit == fit_)) ++full_redraws;
    drawn_ = true;
    fit_ = fit;
}

void HeadlessBackend::resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    // Makes place count a full redraw even if the new size yields the same fit.
    drawn_ = false;
    place();
}

std::string HeadlessBackend::terminal_text(int row) {
    std::string s;
    for (int c = 0; c < cols_; ++c) s.push_back(char(terminal_cell(row, c).ch));
    return s;
}

ScreenCell HeadlessBackend::terminal_cell(int row, int col) const {
    return kit::terminal_cell(presented_, fit_, row, col);
}

int HeadlessBackend::read_key() {
    // May push the very key that is handed out below.
    if (on_key) on_key(*this);
    if (script_.empty()) throw ScriptExhausted();
    int k = script_.front();
    script_.pop_front();
    ++keys_read;
    return k;
}

const Grid& HeadlessBackend::grid() {
    compose(grid_);
    return grid_;
}

std::string HeadlessBackend::text(int row, int col, int count) {
    const Grid& g = grid();
    std::string s;
    for (int c = col; c < col + count && c < SCREEN_COLS; ++c) s.push_back(char(g.cells[row][c].ch));
    return s;
}

}  // namespace kit
