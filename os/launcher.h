#pragma once
// The hand-back: the suite's launcher is started in place of the program.
#include <functional>
#include <string>
#include <vector>

namespace os {

// Starts "kovel.exe" of the current directory (found case-blind) in place of this program, with
// the argument list "kovel.exe", `first`, `second`. Returns only when it cannot be started.
void start_launcher(const std::string& first, const std::string& second);

// Tests install a hook that receives the program path and argument list in place of the start.
void set_launcher_hook(std::function<void(const std::string& path, const std::vector<std::string>& args)> hook);

}  // namespace os
