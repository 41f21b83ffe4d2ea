#pragma once
// Work that waits for the serial line: what the program has to do but that need not come before a
// frame goes out (the screen's bytes for the terminal) is done while the line waits for its reply,
// so that it never delays the frame.

namespace os {

// `work` is done each time the line is about to wait for bytes; nullptr: none. The one owner (the
// terminal backend) sets it while it lives.
void set_line_wait_work(void (*work)(void* context), void* context);

// Does the work, when there is any (the line's port calls it before it waits).
void do_line_wait_work();

}  // namespace os
