/*
 * Swaps the program's two ways out for hooks, so that a test carries on past them and can look at
 * what was asked.
 */
#include "support/program_end.h"

#include <unistd.h>

#include <climits>

#include "app/end_program.h"
#include "os/launcher.h"

namespace testing_support {

CatchProgramEnd::CatchProgramEnd() {
    set_end_program_hook([](int status, const std::string& message) { throw ProgramEnded{status, message}; });
    os::set_launcher_hook([this](const std::string& path, const std::vector<std::string>& args) {
        launcher_started = true;
        launcher_path = path;
        launcher_args = args;
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf)) launcher_cwd = buf;
    });
}

CatchProgramEnd::~CatchProgramEnd() {
    // The launcher hook holds this object's address, so it must not outlive it.
    set_end_program_hook(nullptr);
    os::set_launcher_hook(nullptr);
}

}  // namespace testing_support
