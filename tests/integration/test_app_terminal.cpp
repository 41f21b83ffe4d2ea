// The real program in a real terminal (tmux), in a temporary suite directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "message_names.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/tmux.h"
#include "text/catalog.h"
#include "text/cp437.h"

using namespace testing_support;

namespace {

bool wait_file(const std::string& path, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (access(path.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string program() { return binary("telvara"); }

// A suite whose launcher records what it was handed.
// Port 1 is a pseudo-terminal of the test's own unless a simulator takes its place (the
// machine's own serial ports are never touched).
struct LauncherSuite {
    explicit LauncherSuite(bool own_port = true) {
        suite.write_config(TempSuite::default_config());
        std::filesystem::copy_file(binary("record_launch"), suite.suite() + "/kovel.exe");
        if (own_port) {
            master = posix_openpt(O_RDWR | O_NOCTTY);
            grantpt(master);
            unlockpt(master);
            EXPECT_EQ(symlink(ptsname(master), (suite.suite() + "/COM1").c_str()), 0);
        }
    }
    ~LauncherSuite() {
        if (master >= 0) close(master);
    }
    std::string record() const { return suite.suite() + "/launch.rec"; }
    TempSuite suite;
    int master = -1;
};

// A program message as the terminal shows it.
std::string shown_message(int number) {
    text::MessageCatalog c;
    EXPECT_EQ(text::read_catalog(data_file("MSJPROGE.CMP"), c), text::CatalogLoad::ok);
    return text::cp437_to_utf8(text::catalog_text(c, number));
}

TEST(ProgramInATerminal, HandsBackToTheLauncherWithTheScreenAsItStands) {
    TempSuite suite;
    ConfigRecord c = TempSuite::default_config();
    c.port_number = 35;  // COM35: a pseudo-terminal of nobody, so start-up goes on quietly
    suite.write_config(c);
    std::filesystem::copy_file(binary("record_launch"), suite.suite() + "/kovel.exe");
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    grantpt(master);
    unlockpt(master);
    ASSERT_EQ(symlink(ptsname(master), (suite.suite() + "/COM35").c_str()), 0);

    TmuxSession term(program() + " 1234 0", suite.module());
    ASSERT_TRUE(wait_file(suite.suite() + "/launch.rec", 10)) << "the launcher was not started";
    std::string rec = read_file(suite.suite() + "/launch.rec");
    EXPECT_EQ(rec, "kovel.exe\n1234\n0\n" + suite.suite() + "\n");
    // The launcher gets the screen as the program left it: the background and its title.
    ASSERT_TRUE(term.wait_for("Telvara 3.0", 5));
    auto rows = term.screen();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0].substr(0, 3), "╔");
    EXPECT_NE(rows[1].find(" Telvara 3.0 "), std::string::npos);
    // And a usable terminal: out of the program's screen modes, the cursor shown.
    EXPECT_EQ(term.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(term.pane_format("#{cursor_flag}"), "1");
    close(master);
}

TEST(ProgramInATerminal, WithoutALauncherItEndsWithZero) {
    TempSuite suite;
    ConfigRecord c = TempSuite::default_config();
    c.port_number = 0;  // no port: program message 7, then on to the hand-back
    suite.write_config(c);
    TmuxSession term(program() + " 1234 0", suite.module());
    ASSERT_TRUE(term.wait_for("Telvara 3.0", 10));
    term.send_keys({"Enter"});
    ASSERT_TRUE(term.wait_dead(10));
    EXPECT_EQ(term.exit_status(), 0);
    EXPECT_EQ(term.pane_format("#{alternate_on}"), "0");
}

TEST(ProgramInATerminal, TheTerminalIsRestoredAfterSigterm) {
    TempSuite suite;  // no configuration: the error window waits for a key
    TmuxSession term(program() + " 1234 4", suite.module());
    ASSERT_TRUE(term.wait_for("varodine.cfg", 10));
    EXPECT_EQ(term.pane_format("#{alternate_on}"), "1");
    ASSERT_EQ(kill(term.pid(), SIGTERM), 0);
    ASSERT_TRUE(term.wait_dead(10));
    EXPECT_EQ(term.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(term.pane_format("#{cursor_flag}"), "1");
}

TEST(ProgramInATerminal, FewerThanTwoArgumentsIsAUsageError) {
    TempSuite suite;
    TmuxSession term(program() + " 1234", suite.module());
    ASSERT_TRUE(term.wait_dead(10));
    EXPECT_EQ(term.exit_status(), 2);
}

TEST(ProgramInATerminal, OfflineTheChosenModelIsSettledAndTheMainMenuLeadsBack) {
    LauncherSuite s;
    TmuxSession term(program() + " 1234 1", s.suite.module());
    ASSERT_TRUE(term.wait_for("KVX1*0*A", 10));
    auto rows = term.screen();
    EXPECT_NE(rows[6].find("KVX1*0*A"), std::string::npos);  // the list at row 5, column 28
    EXPECT_NE(rows[7].find("KVX1*0*A*"), std::string::npos);
    term.send_keys({"Down", "Down", "Enter"});
    // The main menu of the chosen model; Esc on its bar leaves, and the launcher follows.
    ASSERT_TRUE(term.wait_for(shown_message(msg::MAIN_EXIT), 10));
    EXPECT_NE(term.screen()[1].find("KVX2*1*B"), std::string::npos);
    // Output flow control is off while the program runs, so that Ctrl+S reaches it.
    std::string tty = term.pane_format("#{pane_tty}");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    std::string modes;
    if (FILE* p = popen(("stty -a -F " + shell_quote(tty)).c_str(), "r")) {
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) modes.append(buf, n);
        pclose(p);
    }
    EXPECT_NE(modes.find("-ixon"), std::string::npos) << tty << ": " << modes;
    // Esc asks before it leaves; no stays, yes hands back.
    term.send_keys({"Escape"});
    ASSERT_TRUE(term.wait_for(shown_message(msg::LEAVE_QUESTION), 10));
    term.send_keys({"N"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(wait_file(s.record(), 0.2)) << "no is no";
    term.send_keys({"Escape"});
    ASSERT_TRUE(term.wait_for(shown_message(msg::LEAVE_QUESTION), 10));
    term.send_keys({"S"});
    ASSERT_TRUE(wait_file(s.record(), 10));
    EXPECT_EQ(read_file(s.record()), "kovel.exe\n1234\n1\n" + s.suite.suite() + "\n");
}

TEST(ProgramInATerminal, EscInTheModelListHandsBackAtOnce) {
    LauncherSuite s;
    TmuxSession term(program() + " LEER 1", s.suite.module());
    ASSERT_TRUE(term.wait_for("KVX2*1*B", 10));
    term.send_keys({"Escape"});
    ASSERT_TRUE(wait_file(s.record(), 5));
    EXPECT_EQ(read_file(s.record()), "kovel.exe\nLEER\n1\n" + s.suite.suite() + "\n");
}

TEST(ProgramInATerminal, DirectLineTheRelayIsAskedItsNumberAndIdentified) {
    LauncherSuite s(false);
    SimProcess sim(s.suite.suite() + "/COM1", {"--relay", "5", "--model", "KVX2515B"});
    ASSERT_TRUE(sim.running());
    TmuxSession term(program() + " 1234 4", s.suite.module());
    std::string prompt = shown_message(msg::RELAY_NUMBER_PROMPT);
    while (!prompt.empty() && prompt.back() == ' ') prompt.pop_back();
    ASSERT_TRUE(term.wait_for(prompt, 10)) << prompt;
    // Ctrl+S accepts the dialog: the terminal's flow control does not take it.
    term.send_keys({"5", "C-s"});
    ASSERT_TRUE(term.wait_for(shown_message(msg::MAIN_EXIT), 10));
    term.send_keys({"Escape"});
    ASSERT_TRUE(term.wait_for(shown_message(msg::LEAVE_QUESTION), 10));
    term.send_keys({"S"});
    ASSERT_TRUE(wait_file(s.record(), 15)) << "no hand-back";
    EXPECT_EQ(read_file(s.record()), "kovel.exe\n1234\n4\n" + s.suite.suite() + "\n");
    // The identification group was read from relay 5.
    auto rx = sim.received();
    ASSERT_FALSE(rx.empty());
    EXPECT_EQ(rx[0].bytes[2], 5);
    EXPECT_EQ(rx[0].bytes[5], 'A');
    EXPECT_EQ(rx[0].bytes[6], 'L');
    EXPECT_EQ(rx[0].bytes[9], 'D');
}

}  // namespace
