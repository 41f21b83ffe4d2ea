// The real program in a real terminal (tmux) treated as a hostile user would: signals in every
// key wait, signals nobody expects, broken terminal types, a missing or unusable launcher, a
// killed run. Each case compares the terminal's modes before and after the program (stty -g run
// in the pane), and checks the exit status, the time the program took to end and the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "message_names.h"
#include "support/journey.h"
#include "support/paths.h"
#include "support/suite.h"
#include "support/terminal_run.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

bool have_tmux() { return system("tmux -V >/dev/null 2>&1") == 0; }

bool shows(const std::vector<std::string>& rows, const std::string& text) {
    for (const auto& r : rows)
        if (r.find(text) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
}

class HostileTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    }
    // Port 1 is a pseudo-terminal of the test's own, so the machine's serial ports are never
    // touched and start-up goes on quietly.
    void own_port() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master_, 0);
        grantpt(master_);
        unlockpt(master_);
        ASSERT_EQ(symlink(ptsname(master_), (suite.suite() + "/COM1").c_str()), 0);
    }
    void TearDown() override {
        if (master_ >= 0) close(master_);
    }
    std::string launch_record() const { return suite.suite() + "/launch.rec"; }
    bool launcher_ran(double seconds) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (access(launch_record().c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void install_launcher() const { std::filesystem::copy_file(binary("record_launch"), suite.suite() + "/kovel.exe"); }

    TempSuite suite;
    int master_ = -1;
};

// The end of a termination signal: within a few ticks on any machine (a wait that ignores it
// never ends at all).
constexpr double SIGNAL_END_SECONDS = 2.0;

TEST_F(HostileTerminal, ATerminationSignalEndsTheNotFoundKeyWait) {
    suite.remove("conexion.win");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        TerminalRun run(suite, "1234 4");
        ASSERT_TRUE(run.term().wait_for("NOT FOUND", 10)) << joined(run.term().screen());
        auto sent = run.signal(sig);
        ASSERT_TRUE(run.ends(SIGNAL_END_SECONDS, sent)) << "signal " << sig << " did not end the wait\n"
                                                        << joined(run.term().screen());
        EXPECT_EQ(run.status(), 128 + sig);
        EXPECT_LT(run.took(), SIGNAL_END_SECONDS);
        RecordProperty("seconds_to_end_" + std::to_string(sig), std::to_string(run.took()));
        run.expect_given_back();
        EXPECT_TRUE(shows(run.term().screen(), "conexion.win NOT FOUND")) << joined(run.term().screen());
    }
}

TEST_F(HostileTerminal, TwoTerminationSignalsAtOnceStillGiveTheModesBack) {
    suite.remove("conexion.win");
    TerminalRun run(suite, "1234 4");
    ASSERT_TRUE(run.term().wait_for("NOT FOUND", 10));
    int pid = run.term().pid();
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    kill(pid, SIGTERM);
    ASSERT_TRUE(run.ends(SIGNAL_END_SECONDS)) << joined(run.term().screen());
    EXPECT_EQ(run.status(), 128 + SIGTERM);
    run.expect_given_back();
}

TEST_F(HostileTerminal, ATerminationSignalEndsTheErrorWindowKeyWait) {
    // No configuration: the error window waits for a key under curses.
    TerminalRun run(suite, "1234 4");
    ASSERT_TRUE(run.term().wait_for("varodine.cfg", 10));
    auto sent = run.signal(SIGTERM);
    ASSERT_TRUE(run.ends(SIGNAL_END_SECONDS, sent));
    EXPECT_EQ(run.status(), 128 + SIGTERM);
    EXPECT_LT(run.took(), SIGNAL_END_SECONDS);
    run.expect_given_back();
    // The user's own screen is back: the program's screen is gone.
    EXPECT_TRUE(shows(run.term().screen(), "USER-SCREEN-LINE"));
    EXPECT_FALSE(shows(run.term().screen(), "varodine.cfg")) << joined(run.term().screen());
}

TEST_F(HostileTerminal, SignalsWithoutAPurposeGiveTheTerminalBack) {
    for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGRTMIN + 2}) {
        TerminalRun run(suite, "1234 4");
        ASSERT_TRUE(run.term().wait_for("varodine.cfg", 10)) << sig;
        auto sent = run.signal(sig);
        ASSERT_TRUE(run.ends(SIGNAL_END_SECONDS, sent)) << "signal " << sig;
        EXPECT_EQ(run.status(), 128 + sig);
        run.expect_given_back();
    }
}

TEST_F(HostileTerminal, ABrokenPipeEndsNothing) {
    // SIGPIPE is what a print spooler that went away raises: the write fails, the run goes on.
    TerminalRun run(suite, "1234 4");
    ASSERT_TRUE(run.term().wait_for("varodine.cfg", 10));
    run.signal(SIGPIPE);
    EXPECT_FALSE(run.ends(0.5));
    EXPECT_TRUE(run.term().wait_for("varodine.cfg", 1));
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(run.ends(10));
    EXPECT_EQ(run.status(), 0);
    run.expect_given_back();
}

TEST_F(HostileTerminal, AnUnusableTerminalTypeIsToldAndHandsBack) {
    struct Case {
        const char* environment;
        const char* says;
    } cases[] = {
        {"env -u TERM", "the terminal type is not set"},
        {"TERM=", "the terminal type is not set"},
        {"TERM=no-such-terminal", "TERM=no-such-terminal is unknown here"},
        {"TERM=dumb", "TERM=dumb cannot place the cursor"},
    };
    install_launcher();
    for (const auto& c : cases) {
        unlink(launch_record().c_str());
        TerminalRun run(suite, "1234 4", c.environment);
        ASSERT_TRUE(run.term().wait_for(c.says, 10)) << c.environment << "\n" << joined(run.term().screen());
        auto rows = run.term().screen();
        EXPECT_TRUE(shows(rows, "Set TERM to the type of your terminal, e.g. TERM=xterm-256color."))
            << c.environment << "\n"
            << joined(rows);
        EXPECT_FALSE(shows(rows, "must be a terminal")) << joined(rows);
        // The message stays until a key, then the launcher gets the two arguments.
        EXPECT_FALSE(launcher_ran(0.3)) << c.environment;
        run.term().send_keys({"x"});
        ASSERT_TRUE(launcher_ran(10)) << c.environment;
        EXPECT_EQ(read_file(launch_record()), "kovel.exe\n1234\n4\n" + suite.suite() + "\n");
    }
}

TEST_F(HostileTerminal, AnUnusableTerminalTypeWithoutALauncherEndsWithItsStatus) {
    TerminalRun run(suite, "1234 4", "TERM=dumb");
    ASSERT_TRUE(run.term().wait_for("Press a key", 10)) << joined(run.term().screen());
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(run.ends(10));
    EXPECT_EQ(run.status(), 3);
    run.expect_given_back();
}

TEST_F(HostileTerminal, WithoutATerminalTheStatusIsNotTheCatalogueOne) {
    TerminalRun run(suite, "1234 4", "", "</dev/null");
    ASSERT_TRUE(run.ends(10));
    EXPECT_EQ(run.status(), 4);
    EXPECT_TRUE(shows(run.term().screen(), "telvara: standard input and output must be a terminal"));
    run.expect_given_back();
}

TEST_F(HostileTerminal, EightyByTwentyFourRunsTheProgramOnItsTwentyFourRows) {
    // tmux does not honour the request to grow: the screen runs on the 24 rows it has.
    TerminalRun run(suite, "1234 4", "", "", 80, 24);
    ASSERT_TRUE(run.term().wait_for("varodine.cfg", 10)) << joined(run.term().screen());
    auto rows = run.term().screen();
    EXPECT_FALSE(shows(rows, "Terminal too small")) << joined(rows);
    ASSERT_EQ(rows.size(), 24u) << joined(rows);
    // The background's frame from its top line to its bottom one: the whole screen is there.
    EXPECT_EQ(rows[0].rfind("\u2554", 0), 0u) << rows[0];
    EXPECT_EQ(rows[23].rfind("\u255a", 0), 0u) << rows[23];
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(run.ends(10));
    EXPECT_EQ(run.status(), 0);
    run.expect_given_back();
}

TEST_F(HostileTerminal, TheTooSmallNoticeFitsFortyColumns) {
    TerminalRun run(suite, "1234 4", "", "", 40, 12);
    ASSERT_TRUE(run.term().wait_for("Terminal too small: 40x12, needs 80x24", 10)) << joined(run.term().screen());
    auto rows = run.term().screen();
    EXPECT_TRUE(shows(rows, "Enlarge it to go on;")) << joined(rows);
    EXPECT_TRUE(shows(rows, "Ctrl+C ends the program.")) << joined(rows);
    run.term().tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(run.term().wait_for("varodine.cfg", 10)) << joined(run.term().screen());
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(run.ends(10));
    EXPECT_EQ(run.status(), 0);
    run.expect_given_back();
}

// Once the configuration's language is known, a terminal made too small says so in it.
TEST_F(HostileTerminal, TheTooSmallNoticeSpeaksTheConfiguredLanguage) {
    // A port of its own: offline the program still opens port 1 first, and /dev/ttyS0 may be
    // held by another test running at the same time ("port in use" in place of the model list).
    own_port();
    suite.write_config(TempSuite::default_config());   // Spanish
    TerminalRun run(suite, "1234 1", "", "", 80, 25);  // offline: the model list
    ASSERT_TRUE(run.term().wait_for(program_message(msg::MODEL_LIST_LABEL), 10)) << joined(run.term().screen());
    run.term().tmux("resize-window -x 40 -y 12");
    ASSERT_TRUE(run.term().wait_for("Terminal pequeño: 40x12, necesita 80x24", 10)) << joined(run.term().screen());
    auto rows = run.term().screen();
    EXPECT_TRUE(shows(rows, "Agrándelo para seguir;")) << joined(rows);
    EXPECT_TRUE(shows(rows, "Ctrl+C termina el programa.")) << joined(rows);
    run.term().tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(run.term().wait_for(program_message(msg::MODEL_LIST_LABEL), 10)) << joined(run.term().screen());
    run.term().send_keys({"Escape"});
    ASSERT_TRUE(run.ends(10));
    run.expect_given_back();
}

TEST_F(HostileTerminal, WithoutAUsableLauncherTheUsersScreenComesBack) {
    own_port();
    suite.write_config(TempSuite::default_config());
    std::string launcher = suite.suite() + "/kovel.exe";
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"missing", [] {}},
        {"not executable",
         [&] {
             std::filesystem::copy_file(binary("record_launch"), launcher);
             chmod(launcher.c_str(), 0644);
         }},
        {"a directory", [&] { mkdir(launcher.c_str(), 0755); }},
        {"not a program",
         [&] {
             write_file(launcher, "just some text\n");
             chmod(launcher.c_str(), 0755);
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(launcher);
        c.make();
        TerminalRun run(suite, "1234 0");  // run mode 0: straight to the hand-back
        ASSERT_TRUE(run.ends(10)) << c.what;
        EXPECT_EQ(run.status(), 0) << c.what;
        run.expect_given_back();
        auto rows = run.term().screen();
        EXPECT_TRUE(shows(rows, "USER-SCREEN-LINE")) << c.what << "\n" << joined(rows);
        EXPECT_FALSE(shows(rows, "Telvara 3.0")) << c.what << ": the program's screen was left\n" << joined(rows);
    }
}

TEST_F(HostileTerminal, AKilledRunLeavesNothingTheNextRunDependsOn) {
    own_port();
    suite.write_config(TempSuite::default_config());
    // What the suite holds, less the test's own files.
    auto left = [&] {
        const std::set<std::string> tests_own = {"modes.before", "modes.tmp", "modes.after",
                                                 "status",       "kovel.exe", "launch.rec"};
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(suite.suite()))
            if (!tests_own.count(e.path().filename().string())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> initial = left();
    {
        TerminalRun run(suite, "1234 1");  // offline: the model list waits, the port is open
        ASSERT_TRUE(run.term().wait_for("KVX1*0*A", 10)) << joined(run.term().screen());
        run.signal(SIGKILL);
        ASSERT_TRUE(run.ends(5)) << joined(run.term().screen());
        EXPECT_EQ(run.status(), 128 + SIGKILL);
    }
    EXPECT_EQ(left(), initial) << "the killed run left files behind";
    TerminalRun again(suite, "1234 1");
    ASSERT_TRUE(again.term().wait_for("KVX1*0*A", 10)) << joined(again.term().screen());
    install_launcher();
    again.term().send_keys({"Enter"});
    // The chosen model's main menu; Esc, and yes to the question, leave it for the launcher.
    ASSERT_TRUE(again.term().wait_for("KVX1*0*A", 10)) << joined(again.term().screen());
    again.term().send_keys({"Escape"});
    ASSERT_TRUE(again.term().wait_for("Telvara? (", 10)) << joined(again.term().screen());
    again.term().send_keys({"S"});
    ASSERT_TRUE(launcher_ran(10)) << joined(again.term().screen());
    // Nothing of the program's own was left behind by either run (only the test's files).
    EXPECT_EQ(left(), initial);
}

}  // namespace
