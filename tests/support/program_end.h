#pragma once
// Catches the program's ends (end_program, the launcher start) inside a test.
#include <string>
#include <vector>

namespace testing_support {

struct ProgramEnded {
    int status;
    std::string message;  // what went to the error output
};

// While it lives, end_program throws ProgramEnded instead of exiting, and the launcher start is
// recorded instead of replacing the process.
class CatchProgramEnd {
public:
    CatchProgramEnd();
    ~CatchProgramEnd();
    bool launcher_started = false;
    std::string launcher_path;
    std::vector<std::string> launcher_args;
    std::string launcher_cwd;
};

}  // namespace testing_support
