// A termination signal while the engine waits out a silent relay: the run ends within a tick or
// so, not after the whole silence budget, with the terminal given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

TEST(LineSignals, ATerminationSignalEndsTheWaitForASilentRelayAtOnce) {
    TempSuite suite;
    suite.write_config(TempSuite::default_config());
    SimProcess sim(suite.suite() + "/COM1", {"--relay", "5", "--fault", "silence"});
    ASSERT_TRUE(sim.running());
    TmuxSession term(binary("telvara") + " 1234 4", suite.module());
    // The relay-number dialog, then the identification read that the relay never answers.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sim.received().empty() && std::chrono::steady_clock::now() < until) {
        term.send_keys({"5", "Enter"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_FALSE(sim.received().empty()) << "the program never asked the relay";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the 9.9 s wait
    ASSERT_GT(term.pid(), 0);
    auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(term.pid(), SIGTERM), 0);
    ASSERT_TRUE(term.wait_dead(9));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    // A tick is 55 ms; the rest is tmux noticing. The silence budget alone would be 9.9 s.
    EXPECT_LT(took, 1.5) << "the run ended " << took << " s after the signal";
    EXPECT_EQ(term.exit_status(), 128 + SIGTERM);
    EXPECT_EQ(term.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(term.pane_format("#{cursor_flag}"), "1");
}

}  // namespace
