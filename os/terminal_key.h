#pragma once
// A key wait for when the screen has already been given back (the last words before an exit), or
// before the full-screen terminal is started at all.

namespace os {

// What the key wait watches besides the keyboard. The layer that handles signals fills it in, so
// that a termination signal ends the wait at once (not at the next key), with the terminal's
// modes put back first.
struct KeyWaitWatch {
    int wake_fd = -1;                // readable when a signal arrived; -1: none
    int (*termination)() = nullptr;  // the termination signal that arrived, or 0
    void (*drain)() = nullptr;       // empties wake_fd once the flags were looked at
    void (*end)(int sig) = nullptr;  // ends the process by `sig`; does not return
};
void set_key_wait_watch(const KeyWaitWatch& watch);

// Waits for one key on the terminal with echo and line editing off, then puts the terminal's
// modes back as they were; the bytes of that key (a whole escape sequence) are taken with it.
// Returns when the terminal is gone too, and at once when standard input is not a terminal.
void wait_terminal_key();

}  // namespace os
