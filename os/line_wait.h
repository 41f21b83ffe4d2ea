#pragma once
// Work that waits for the serial line: what the program has to do but that need not come before a
// frame goes out (the screen's bytes for the terminal) is done while the line waits for its reply,
// so that it never delays the frame. The keyboard is watched in the same wait: a key ends the wait
// for the line at once, and a wait that found no key spares the keyboard's owner a look of its own.

namespace os {

// `work` is done each time the line is about to wait for bytes; nullptr: none. The one owner (the
// terminal backend) sets it while it lives.
void set_line_wait_work(void (*work)(void* context), void* context);

// Does the work, when there is any (the line's port calls it before it waits).
void do_line_wait_work();

// The keyboard's descriptor, watched by every wait for the line beside the line itself (-1: none,
// the default). Setting it forgets what earlier waits found.
void set_line_wait_input(int fd);

// The descriptor a wait for the line watches now: -1 when there is none, or when a wait has found
// input that its owner has not looked at since (it is not watched again until then, so a key that
// is not read never makes the wait spin).
int line_wait_input();

// What a wait found of the input when it ended: `ready` true when input was waiting. The port
// tells it after each wait that watched the input.
void line_input_found(bool ready);

// For the input's owner, when it is about to look for input itself: true when a wait for the line
// has watched the input since the owner last looked and found none (its own look can be spared);
// false otherwise. Either way the owner's look starts afresh: the next wait watches the input.
bool take_line_input_quiet();

}  // namespace os
