#pragma once
// A key wait for when the screen has already been given back (the last words before an exit).

namespace os {

// Waits for one key on the terminal in raw mode, then puts the terminal's modes back. When
// standard input is not a terminal, the kit's backend (if any) supplies the key; otherwise it
// returns at once.
void wait_terminal_key();

}  // namespace os
