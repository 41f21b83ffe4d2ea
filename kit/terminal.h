#pragma once
// The terminal backend: shows the composed screen on a Linux terminal through ncursesw and
// decodes its keys into DOS key codes.
#include <memory>

#include "kit/screen.h"

namespace kit {

// Starts curses on the controlling terminal and returns the backend; nullptr when standard
// input or output is not a terminal. The terminal is given back (cursor, modes, colours) by
// restore(), and also on SIGINT, SIGTERM, SIGHUP and fatal signals.
std::unique_ptr<Backend> make_terminal_backend();

}  // namespace kit
