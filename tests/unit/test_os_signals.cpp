// Signal handling of a full-screen run, each case in a child process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <string>

#include "os/signals.h"

namespace {

struct ChildEnd {
    int status = 0;
    std::string output;  // what the child wrote to its standard output
};

// Runs `body` in a child whose standard output is a pipe read back here. Its standard input is
// /dev/null: the handlers note and set again the modes of standard input when it is a terminal,
// and a test never touches the terminal it was started from.
template <typename F>
ChildEnd run_child(F body) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        dup2(out[1], STDOUT_FILENO);
        int none = open("/dev/null", O_RDONLY);
        if (none < 0 || dup2(none, STDIN_FILENO) < 0) _exit(99);
        body();
        _exit(0);
    }
    close(out[1]);
    ChildEnd end;
    char buf[256];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) end.output.append(buf, size_t(n));
    close(out[0]);
    waitpid(pid, &end.status, 0);
    return end;
}

void say(const char* s) {
    ssize_t n = write(STDOUT_FILENO, s, strlen(s));
    (void)n;
}

TEST(OsSignals, TerminationIsNotedWakesAndEndsBySignalAfterTheHook) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        ChildEnd end = run_child([sig] {
            os::install_signal_handlers();
            os::set_exit_hook([] { say("hook;"); });
            os::set_crash_restore(STDOUT_FILENO, "RESET;", nullptr);
            raise(sig);
            // Only noted: the run goes on until its key wait acts on it.
            pollfd p{os::wake_descriptor(), POLLIN, 0};
            if (poll(&p, 1, 0) == 1) say("woken;");
            if (os::termination_signal() == sig) say("noted;");
            os::drain_wake();
            if (poll(&p, 1, 0) == 0) say("drained;");
            os::clear_crash_restore();  // the terminal given back the ordinary way
            os::end_by_signal(sig);
        });
        EXPECT_EQ(end.output, "woken;noted;drained;hook;") << sig;
        ASSERT_TRUE(WIFSIGNALED(end.status)) << sig;
        EXPECT_EQ(WTERMSIG(end.status), sig);
    }
}

TEST(OsSignals, SecondTerminationSignalEndsAtOnceWithTheReset) {
    ChildEnd end = run_child([] {
        os::install_signal_handlers();
        os::set_crash_restore(STDOUT_FILENO, "RESET;", nullptr);
        raise(SIGTERM);
        say("first noted;");
        raise(SIGTERM);
        say("not reached;");
    });
    EXPECT_EQ(end.output, "first noted;RESET;");
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGTERM);
}

TEST(OsSignals, CrashWritesTheResetOnceAndEndsByTheSignal) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        ChildEnd end = run_child([sig] {
            os::install_signal_handlers();
            os::set_exit_hook([] { say("hook must not run;"); });
            os::set_crash_restore(STDOUT_FILENO, "\x1b[0m\x1b[?25h", nullptr);
            raise(sig);
        });
        EXPECT_EQ(end.output, "\x1b[0m\x1b[?25h") << sig;
        ASSERT_TRUE(WIFSIGNALED(end.status)) << sig;
        EXPECT_EQ(WTERMSIG(end.status), sig);
    }
}

TEST(OsSignals, CrashAfterTheTerminalWasGivenBackWritesNothing) {
    ChildEnd end = run_child([] {
        os::install_signal_handlers();
        os::set_crash_restore(STDOUT_FILENO, "RESET;", nullptr);
        os::clear_crash_restore();
        raise(SIGSEGV);
    });
    EXPECT_EQ(end.output, "");
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGSEGV);
}

TEST(OsSignals, ResizeIsNotedOnceAndWakes) {
    ChildEnd end = run_child([] {
        os::install_signal_handlers();
        if (!os::take_resize()) say("none;");
        raise(SIGWINCH);
        pollfd p{os::wake_descriptor(), POLLIN, 0};
        if (poll(&p, 1, 0) == 1) say("woken;");
        if (os::take_resize()) say("resize;");
        if (!os::take_resize()) say("once;");
        if (os::termination_signal() == 0) say("no termination;");
    });
    EXPECT_EQ(end.output, "none;woken;resize;once;no termination;");
    ASSERT_TRUE(WIFEXITED(end.status));
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
}

}  // namespace
