#pragma once
// The terminal backend: shows the composed screen on a Linux terminal through ncursesw and
// decodes its keys into DOS key codes.
#include <memory>
#include <string>

#include "kit/screen.h"

namespace kit {

// What stands in the way of a full-screen run on standard input and output.
enum class TerminalFault {
    none,
    not_a_terminal,  // standard input or output is not a terminal
    no_type,         // TERM is unset or empty
    unknown_type,    // no terminal description for TERM
    incapable_type,  // the description cannot place the cursor (dumb, hardcopy, generic)
};
struct TerminalCheck {
    TerminalFault fault = TerminalFault::none;
    std::string message;  // for the user: what is wrong and what to set; empty when none
};
// Looks at the terminal the program runs on, before anything is drawn.
TerminalCheck check_terminal();

// Starts curses on the controlling terminal and returns the backend; nullptr when
// check_terminal() finds a fault or curses cannot start. The terminal is given back (cursor,
// modes, colours) by restore(), and also on every signal whose default ends the process
// (os/signals.h). restore(true) leaves the alternate screen, so the user's own screen comes back
// as it was; restore(false) draws the screen as it stands on the user's screen, for the launcher.
std::unique_ptr<Backend> make_terminal_backend();

}  // namespace kit
