// Printing from the real program in a real terminal (tmux), with the test catalogue of
// information records, against the simulator holding records, to printers that stop taking the
// job: a spooler `lp` of the test's own on PATH that never reads, never ends or is slow, and an
// LPT1 FIFO whose reader stopped reading. The job is given up at the stall limit with "Printer
// not ready" and the program goes on; a SIGTERM while the job hangs ends the program at once
// with the terminal given back; no spooler is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/info_catalogue.h"
#include "support/model_db.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/terminal_run.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

bool have_tmux() { return system("tmux -V >/dev/null 2>&1") == 0; }

std::string screen_text(const TmuxSession& term) {
    std::string all;
    for (const std::string& row : term.screen()) all += row + "\n";
    return all;
}

bool gone(pid_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

// The stall limit the program runs with here (the real one is ten times as long).
constexpr int STALL_MS = 1000;
// A termination signal ends the run within a few ticks; the stall limit is far longer.
constexpr double SIGNAL_END_SECONDS = 2.0;

// Spoolers of the test's own, each noting its process number; each would end on its own only
// long after the test, so that a program that waits for one fails the test instead of hanging it.
const struct Spooler {
    const char* what;
    const char* body;
} SPOOLERS[] = {
    {"an lp that never reads", "exec sleep 60\n"},
    {"an lp that never ends", "cat >/dev/null\nexec sleep 60\n"},
    // 100 bytes a second: the job takes seconds.
    {"a slow lp",
     "while :; do\n  n=$(dd bs=10 count=1 2>/dev/null | wc -c)\n  [ \"$n\" -eq 0 ] && exit 0\n"
     "  sleep 0.1\ndone\n"},
};

class PrintingInATerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        ConfigRecord config = TempSuite::default_config();
        config.language = 'I';
        suite.write_config(config);
        write_model_database(suite.module() + "/MODELKVX.DBF", info_model_database());
        ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    }
    void TearDown() override {
        for (int fd : fds) close(fd);
    }

    void install_spooler(const Spooler& s) {
        write_file(bin + "/lp", std::string("#!/bin/sh\necho $$ > \"$0.pid\"\n") + s.body);
        ASSERT_EQ(chmod((bin + "/lp").c_str(), 0755), 0);
    }
    pid_t spooler_pid() const { return pid_t(std::atoi(read_file(bin + "/lp.pid").c_str())); }

    // LPT1, a FIFO whose reader reads no more: it is full, so that no write gets through.
    void install_stuck_fifo() {
        std::string lpt1 = suite.suite() + "/LPT1";
        ASSERT_EQ(mkfifo(lpt1.c_str(), 0600), 0);
        int reader = open(lpt1.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        int writer = open(lpt1.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        fds = {reader, writer};
        std::string fill(4096, 'x');
        while (write(writer, fill.data(), fill.size()) > 0) {}
        ASSERT_EQ(errno, EAGAIN);
    }

    // Starts the program with `stall_ms` as its printer's stall limit (0: the real one), reads
    // the relay's events and chooses Print on the list.
    std::unique_ptr<TerminalRun> print_events(int stall_ms) {
        std::string environment = "PATH=" + bin + ":$PATH";
        if (stall_ms > 0) environment += " TELVARA_TEST_PRINT_STALL_MS=" + std::to_string(stall_ms);
        auto run =
            std::make_unique<TerminalRun>(suite, "1234 4", environment, "", 80, 25, binary("info_catalogue_program"));
        TmuxSession& term = run->term();
        EXPECT_TRUE(term.wait_for("Relay number:", 10)) << screen_text(term);
        term.send_keys({"1", "Enter"});
        EXPECT_TRUE(term.wait_for("Information", 10)) << screen_text(term);
        term.send_keys({"I"});
        EXPECT_TRUE(term.wait_for("Fault reports", 5)) << screen_text(term);
        term.send_keys({"E"});
        EXPECT_TRUE(term.wait_for("Information : KVX1201A", 5)) << screen_text(term);
        term.send_keys({"R"});
        EXPECT_TRUE(term.wait_for("Clear", 5)) << screen_text(term);
        term.send_keys({"R"});
        EXPECT_TRUE(term.wait_for("Pickup", 10)) << screen_text(term);
        term.send_keys({"Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // Esc on its own
        term.send_keys({"P"});
        return run;
    }

    // The rest of a run that goes on after the job was given up: the message, the list again,
    // the menus, and a normal end.
    void expect_usable_after_the_message(TerminalRun& run, std::chrono::steady_clock::time_point printed) {
        TmuxSession& term = run.term();
        ASSERT_TRUE(term.wait_for("Printer not ready", 5 + STALL_MS / 1000.0)) << screen_text(term);
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - printed).count();
        EXPECT_GT(took, STALL_MS / 1000.0 * 0.8) << "given up before the stall limit";
        term.send_keys({"Enter"});
        ASSERT_TRUE(term.wait_for("Pickup", 5)) << screen_text(term);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        term.send_keys({"Escape"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        term.send_keys({"E"});
        // Back in the main menu.
        ASSERT_TRUE(term.wait_for("Measurements", 5)) << screen_text(term);
        term.send_keys({"Escape"});
        ASSERT_TRUE(term.wait_for("Leave Telvara?", 5)) << screen_text(term);
        term.send_keys({"Y"});
        ASSERT_TRUE(run.ends(10)) << screen_text(term);
        EXPECT_EQ(run.status(), 0);
        run.expect_given_back();
    }

    // A SIGTERM while the job hangs: the program ends by it at once, the terminal given back.
    void expect_ended_at_once_by_sigterm(TerminalRun& run) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the job is under way
        ASSERT_FALSE(run.ends(0)) << "ended before the signal\n" << screen_text(run.term());
        ASSERT_EQ(screen_text(run.term()).find("Printer not ready"), std::string::npos) << "the job did not start";
        auto sent = run.signal(SIGTERM);
        ASSERT_TRUE(run.ends(SIGNAL_END_SECONDS, sent)) << "SIGTERM did not end the print\n" << screen_text(run.term());
        EXPECT_EQ(run.status(), 128 + SIGTERM);
        RecordProperty("seconds_to_end", std::to_string(run.took()));
        run.expect_given_back();
    }

    TempSuite suite;
    std::string bin = suite.suite() + "/bin";
    std::vector<int> fds;
};

TEST_F(PrintingInATerminal, AStuckSpoolerIsGivenUpAtTheLimitEndedAndTheProgramGoesOn) {
    for (int k : {0, 1}) {
        const Spooler& s = SPOOLERS[k];
        SCOPED_TRACE(s.what);
        install_spooler(s);
        SimProcess sim(suite.suite() + "/COM1", {"--relay", "1", "--records", "3", "--no-drift"});
        ASSERT_TRUE(sim.running());
        auto run = print_events(STALL_MS);
        auto printed = std::chrono::steady_clock::now();
        expect_usable_after_the_message(*run, printed);
        EXPECT_TRUE(gone(spooler_pid())) << "the spooler was left running or unreaped";
        unlink((bin + "/lp.pid").c_str());
    }
}

TEST_F(PrintingInATerminal, AStuckFifoIsGivenUpAtTheLimitAndTheProgramGoesOn) {
    install_stuck_fifo();
    SimProcess sim(suite.suite() + "/COM1", {"--relay", "1", "--records", "3", "--no-drift"});
    ASSERT_TRUE(sim.running());
    auto run = print_events(STALL_MS);
    expect_usable_after_the_message(*run, std::chrono::steady_clock::now());
}

TEST_F(PrintingInATerminal, SigtermWhileTheSpoolerHoldsTheJobEndsTheProgramAtOnce) {
    for (const Spooler& s : SPOOLERS) {
        SCOPED_TRACE(s.what);
        install_spooler(s);
        SimProcess sim(suite.suite() + "/COM1", {"--relay", "1", "--records", "3", "--no-drift"});
        ASSERT_TRUE(sim.running());
        auto run = print_events(0);  // the real stall limit: the signal comes long before it
        for (int i = 0; i < 100 && spooler_pid() <= 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_GT(spooler_pid(), 0) << "the spooler was not started";
        expect_ended_at_once_by_sigterm(*run);
        EXPECT_TRUE(gone(spooler_pid())) << "the spooler was left running or unreaped";
        unlink((bin + "/lp.pid").c_str());
    }
}

TEST_F(PrintingInATerminal, SigtermWhileAStuckFifoHoldsTheJobEndsTheProgramAtOnce) {
    install_stuck_fifo();
    SimProcess sim(suite.suite() + "/COM1", {"--relay", "1", "--records", "3", "--no-drift"});
    ASSERT_TRUE(sim.running());
    auto run = print_events(0);
    expect_ended_at_once_by_sigterm(*run);
}

}  // namespace
