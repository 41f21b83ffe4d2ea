#include "kit/screen.h"

namespace kit {
namespace {
Backend* current = nullptr;
// What changed since the grid was last composed and presented.
RowSet dirty_rows = ALL_ROWS;
bool cursor_dirty = true;
Grid shown_grid;
}  // namespace

void set_backend(Backend* b) {
    current = b;
    if (b) reset_colour_table(b->colour_display());
    mark_changed();
}
Backend* backend() { return current; }

void mark_changed() {
    dirty_rows = ALL_ROWS;
    cursor_dirty = true;
}

void mark_rows_changed(int first, int last) {
    first = first < 0 ? 0 : first;
    last = last >= SCREEN_ROWS ? SCREEN_ROWS - 1 : last;
    if (first > last) return;
    dirty_rows |= (ALL_ROWS >> (SCREEN_ROWS - 1 - (last - first))) << first;
}

void mark_cursor_changed() { cursor_dirty = true; }

void flush() {
    if (!current || (!dirty_rows && !cursor_dirty)) return;
    compose_rows(shown_grid, dirty_rows);
    dirty_rows = 0;
    cursor_dirty = false;
    current->present(shown_grid);
}

int read_key() {
    if (!current) return keys::ESC;
    flush();
    if (current->key_handed_back()) return current->take_handed_back_key();
    return current->read_key();
}

bool key_waiting() {
    if (!current) return false;
    flush();
    return current->key_handed_back() || current->key_waiting();
}

bool escape_waiting() {
    if (!current) return false;
    flush();
    if (current->peek_key() != keys::ESC) return false;
    read_key();
    return true;
}

void beep() {
    if (current) current->beep();
}

}  // namespace kit
