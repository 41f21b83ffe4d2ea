#pragma once
// The hand-back: the suite's launcher is started in place of the program.
#include <functional>
#include <string>
#include <vector>

namespace os {

// Starts "kovel.exe" of the current directory (found case-blind) in place of this program, with
// the argument list "kovel.exe", `first`, `second`. It is started only when it is a program: an
// executable regular file that begins as one ("\x7f" "ELF", "#!", or "MZ" for a DOS launcher that
// a system handler runs). Once it is found to be one,
// and just before it is started, `handing_over` is called (the screen is handed over then).
// Returns only when it cannot be started: missing, not executable, a directory, not a program, or
// refused by the system after all.
void start_launcher(const std::string& first, const std::string& second,
                    const std::function<void()>& handing_over = {});

// Tests install a hook that receives the program path and argument list in place of the start
// (and of the look at the file).
void set_launcher_hook(std::function<void(const std::string& path, const std::vector<std::string>& args)> hook);

}  // namespace os
