/*
 * Joins the window layer to the installed backend. Change marks gather until flush(), which
 * composes the marked rows and presents the grid; the calls that look for a key flush first, so
 * the user sees the current screen. Without a backend read_key() returns Esc, so a menu loop ends
 * instead of hanging.
 */
#include "kit/screen.h"

#include <chrono>
#include <ctime>

namespace kit {
namespace {
Backend* current = nullptr;
// What changed since the grid was last composed and presented.
RowSet dirty_rows = ALL_ROWS;
bool cursor_dirty = true;
// Kept between flushes, because compose_rows() leaves unmarked rows as they were.
Grid shown_grid;

int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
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
    // Builds a run of ones as long as the range and shifts it into place: rows 3 to 5 give 111 in
    // binary, shifted left by 3. The clamping above keeps both shifts in range.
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

void hand_back_key(int key) {
    if (current) current->hand_back(key);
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
    // Peeking leaves any other key for the next read; read_key() then takes the Esc even if it was
    // held as handed back.
    if (current->peek_key() != keys::ESC) return false;
    read_key();
    return true;
}

bool Backend::key_within(int64_t) { return key_waiting(); }

int64_t Backend::clock_ns() { return steady_ns(); }

int64_t Backend::wall_seconds() { return int64_t(std::time(nullptr)); }

bool key_within(int64_t ns) {
    if (!current) return false;
    flush();
    return current->key_within(ns);
}

int64_t clock_ns() { return current ? current->clock_ns() : steady_ns(); }

int64_t wall_seconds() { return current ? current->wall_seconds() : int64_t(std::time(nullptr)); }

void beep() {
    if (current) current->beep();
}

}  // namespace kit
