#pragma once
// A program run in a suite directory, in a terminal of its own, watched from outside: the pane's
// shell notes the terminal's modes before and after the program, its exit status and when it
// ended, and prints a line of its own first, so that what the program leaves on the user's screen
// can be told.
#include <chrono>
#include <memory>
#include <string>

#include "support/suite.h"
#include "support/tmux.h"

namespace testing_support {

class TerminalRun {
public:
    // Runs `program` (the built telvara when empty) with `args` in the suite's module directory.
    // `environment` goes before the program on its command line ("TERM=dumb", "TERM= "),
    // `redirect` after it ("</dev/null").
    TerminalRun(TempSuite& suite, const std::string& args, const std::string& environment = "",
                const std::string& redirect = "", int cols = 80, int rows = 25, const std::string& program = "");
    TmuxSession& term() { return *term_; }

    // Waits for the end; false when the program still runs after `seconds`. Its time to end is
    // counted from `since`.
    bool ends(double seconds, std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now());
    double took() const { return took_; }
    int status() const;
    // The modes stty saw before the program, and after it.
    std::string modes_before() const;
    std::string modes_after() const;
    // Sends `sig` to the program and returns when that was.
    std::chrono::steady_clock::time_point signal(int sig);
    // Everything a test expects of a terminal that was given back: the modes as before, the
    // alternate screen left, the cursor shown.
    void expect_given_back();

private:
    TempSuite& suite_;
    std::unique_ptr<TmuxSession> term_;
    double took_ = 0;
};

}  // namespace testing_support
