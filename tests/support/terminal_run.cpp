/*
 * Wraps a program in a shell command that carries its results out of the terminal in small files
 * in the suite directory. ends() polls for the last of them, "modes.after"; status() and
 * modes_after() are meaningful once it has returned true. The instant signal() returns can be
 * given to ends() as `since`, so that took() covers the time from signal to end.
 */
#include "support/terminal_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace testing_support {
namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

}  // namespace

TerminalRun::TerminalRun(TempSuite& suite, const std::string& args, const std::string& environment,
                         const std::string& redirect, int cols, int rows, const std::string& program)
    : suite_(suite) {
    std::string dir = suite.suite() + "/";
    // A file left by an earlier run in the same suite would make ends() return true at once.
    unlink((dir + "modes.after").c_str());
    // The files of the end are complete once "modes.after" is there.
    std::string command = "stty -g >" + dir + "modes.before; echo USER-SCREEN-LINE; " + environment + " " +
                          (program.empty() ? binary("telvara") : program) + " " + args + " " + redirect +
                          "; s=$?; echo $s >" + dir + "status; stty -g >" + dir + "modes.tmp; mv " + dir +
                          "modes.tmp " + dir + "modes.after; (exit $s)";
    // The command closes with (exit $s), so the "$?" that TmuxSession echoes after it is the
    // program's status and not that of mv.
    term_ = std::make_unique<TmuxSession>(command, suite.module(), cols, rows);
}

bool TerminalRun::ends(double seconds, std::chrono::steady_clock::time_point since) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string after = suite_.suite() + "/modes.after";
    bool dead = false;
    while (!(dead = access(after.c_str(), F_OK) == 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Taken before the wait for the shell's line, so that wait is not counted; it is set on a
    // timeout too.
    took_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    // The shell's own lines after the program reach the screen a moment later.
    if (dead) term_->wait_dead(2);
    return dead;
}

int TerminalRun::status() const { return std::atoi(read_file(suite_.suite() + "/status").c_str()); }

std::string TerminalRun::modes_before() const { return trimmed(read_file(suite_.suite() + "/modes.before")); }

std::string TerminalRun::modes_after() const {
    // The shell writes them just before the status line.
    return trimmed(read_file(suite_.suite() + "/modes.after"));
}

std::chrono::steady_clock::time_point TerminalRun::signal(int sig) {
    int pid = term_->pid();
    EXPECT_GT(pid, 0);
    auto at = std::chrono::steady_clock::now();
    // kill() takes 0 and -1 as a whole group or every process it may signal, so a missing pid must
    // not reach it.
    if (pid > 0) {
        EXPECT_EQ(kill(pid, sig), 0);
    }
    return at;
}

// Two empty strings would compare equal, so a run that never recorded its modes has to fail first.
void TerminalRun::expect_given_back() {
    ASSERT_FALSE(modes_before().empty());
    EXPECT_EQ(modes_after(), modes_before()) << "the terminal's modes changed";
    EXPECT_EQ(term_->pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(term_->pane_format("#{cursor_flag}"), "1");
}

}  // namespace testing_support
