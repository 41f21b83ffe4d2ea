#pragma once
// A shell command run to its end, with nothing on its standard input: its exit status and what
// it wrote to its output and error output.
#include <string>

#include "support/paths.h"

namespace testing_support {

struct CommandRun {
    int status;  // the exit status; -1 when it did not exit
    std::string out, err;
};

// Runs the command line `command` (a pipeline or list too) with sh; its outputs go through files in
// `scratch`, removed again.
CommandRun run_command(const TempDir& scratch, const std::string& command);

}  // namespace testing_support
