#include "support/command_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/tmux.h"

namespace testing_support {

CommandRun run_command(const TempDir& scratch, const std::string& command) {
    std::string out = scratch / "stdout.txt", err = scratch / "stderr.txt";
    // The whole command line, a pipeline too, reads nothing and writes into the two files.
    int status =
        std::system(("{ " + command + "\n} >" + shell_quote(out) + " 2>" + shell_quote(err) + " </dev/null").c_str());
    CommandRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
}

}  // namespace testing_support
