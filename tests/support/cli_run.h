#pragma once
// telvara-cli run as a program, as a script or a user at a terminal runs it: in a directory, with
// arguments and extra environment, on a pseudo-terminal of its own (with what is typed on it) or
// with standard input from /dev/null and its output into a pipe.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct CliRun {
    int status = -1;     // the exit status (128 + N for signal N), -1 when it could not be run
    std::string output;  // standard output and error together (a terminal's CR LF as LF)
};

struct CliStart {
    pid_t pid = -1;
    int fd = -1;  // its output: the terminal's master side, or the pipe's reading end
    bool terminal = false;
};

// Starts build's telvara-cli in `cwd` with `args`; TELVARA_ACCESS_WORD is taken from the
// environment and `env` ("NAME=value") added.
CliStart start_cli(const std::string& cwd, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {}, bool terminal = false);

// Types `input` on the terminal of a started program.
void type_into(const CliStart& started, const std::string& input);

// Reads the output of a started telvara-cli until it ends (killed after `seconds`) and waits for it.
CliRun finish_cli(const CliStart& started, double seconds = 40);

// Both: with `terminal` the program gets a pseudo-terminal and `input` is typed on it.
CliRun run_cli(const std::string& cwd, const std::vector<std::string>& args, const std::string& input = "",
               const std::vector<std::string>& env = {}, bool terminal = false);

}  // namespace testing_support
