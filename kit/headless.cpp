#include "kit/headless.h"

#include "os/terminal_key.h"

namespace kit {

HeadlessBackend::HeadlessBackend(bool colour) : colour_(colour) {
    os::set_key_wait_fallback([] {
        Backend* b = backend();
        return b ? b->read_key() : 0;
    });
}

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
