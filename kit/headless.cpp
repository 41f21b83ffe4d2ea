#include "kit/headless.h"

namespace kit {

int HeadlessBackend::read_key() {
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
