#include "kit/screen.h"

namespace kit {
namespace {
Backend* current = nullptr;
bool dirty = true;
Grid shown_grid;
}  // namespace

void set_backend(Backend* b) {
    current = b;
    if (b) reset_colour_table(b->colour_display());
    dirty = true;
}
Backend* backend() { return current; }

void mark_changed() { dirty = true; }

void flush() {
    if (!current || !dirty) return;
    compose(shown_grid);
    current->present(shown_grid);
    dirty = false;
}

int read_key() {
    if (!current) return keys::ESC;
    flush();
    return current->read_key();
}

bool key_waiting() {
    if (!current) return false;
    flush();
    return current->key_waiting();
}

void beep() {
    if (current) current->beep();
}

}  // namespace kit
