#pragma once
// Ending the program from anywhere: the terminal is given back first, then the process exits.
#include <functional>
#include <string>

// Restores the screen and ends the program with `status`.
[[noreturn]] void end_program(int status);
// The same, writing `message` and a line end to the error output once the screen is restored.
[[noreturn]] void end_program_with_message(int status, const std::string& message);

// Tests install a hook that is called in place of the exit (it must not return: it throws).
void set_end_program_hook(std::function<void(int status, const std::string& message)> hook);
