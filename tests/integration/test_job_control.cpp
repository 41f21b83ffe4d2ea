// The real program stopped with Ctrl+Z and brought back with `fg` in a job-control shell, in a real
// terminal (tmux), on a direct line to the relay simulator: every screen comes back whole, and the
// terminal's modes with it, whatever the shell made of them meanwhile.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "message_names.h"
#include "settings/screens/settings_menu.h"
#include "support/journey.h"
#include "support/paths.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

// The first child of process `pid` (the program the job-control shell runs), or -1.
pid_t child_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = -1;
    return in >> child ? child : -1;
}

std::string joined(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + "\n";
    return s;
}

TEST(JobControl, CtrlZThenFgBringsEveryScreenBackWholeWithItsModes) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    TmuxSession term("PS1='shell> ' bash --norc --noprofile -i", suite.suite().module());
    ASSERT_TRUE(term.wait_for("shell>", 10)) << joined(term.screen());
    term.send_keys({binary("telvara") + " 1234 4", "Enter"});

    // Stops the program on the screen it shows, gives the terminal sane line modes (echo, lines)
    // in the shell, and brings it back: the whole screen as it was, in the program's modes.
    auto stop_and_resume = [&](const std::string& where) {
        SCOPED_TRACE(where);
        std::vector<std::string> before = term.screen();
        term.send_keys({"C-z"});
        ASSERT_TRUE(term.wait_for("Stopped", 5)) << joined(term.screen());
        EXPECT_EQ(term.pane_format("#{alternate_on}"), "0");  // the user's own screen, to type on
        EXPECT_EQ(term.pane_format("#{cursor_flag}"), "1");
        term.send_keys({"stty sane; clear; fg", "Enter"});
        ASSERT_TRUE(wait_until([&] { return term.screen() == before; }, 5)) << "before:\n"
                                                                            << joined(before) << "after:\n"
                                                                            << joined(term.screen());
        EXPECT_EQ(term.pane_format("#{alternate_on}"), "1");
    };

    ASSERT_TRUE(term.wait_for(program_message(msg::RELAY_NUMBER_PROMPT), 10)) << joined(term.screen());
    // A program left stopped by a failed step would outlive its shell: it is killed on every way out.
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit() {
            if (pid > 0) kill(pid, SIGKILL);
        }
    } program{child_of(term.pid())};
    std::string name;
    std::ifstream("/proc/" + std::to_string(program.pid) + "/comm") >> name;
    ASSERT_EQ(name, "telvara");
    stop_and_resume("the relay number dialog");
    // Keys reach the program one by one and unechoed again: no Enter is needed for the digit.
    term.send_keys({"1"});
    ASSERT_TRUE(term.wait_for(program_message(msg::RELAY_NUMBER_PROMPT) + " 1 ", 5)) << joined(term.screen());
    term.send_keys({"Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 15)) << joined(term.screen());
    stop_and_resume("the main menu");

    term.send_keys({hot_key(msg::MAIN_SETTINGS)});
    ASSERT_TRUE(term.wait_for(device_message(device_msg::PROTECTION_TITLE), 5));
    ASSERT_TRUE(term.wait_for(device_message(device_msg::GENERAL_TITLE), 5));
    stop_and_resume("the settings menu's group list");

    term.send_keys({"Down", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::SETTINGS_BACK), 10)) << joined(term.screen());
    stop_and_resume("a settings group read from the relay");

    term.send_keys({hot_key(msg::SETTINGS_EDIT)});
    ASSERT_TRUE(term.wait_for(program_message(msg::FORM_KEYS), 5)) << joined(term.screen());
    stop_and_resume("the settings form");

    // The form still takes its keys: Esc leaves it, and the program leaves as asked.
    term.send_keys({"Escape"});
    ASSERT_TRUE(wait_gone(term, program_message(msg::FORM_KEYS), 5));
    term.send_keys({hot_key(msg::SETTINGS_BACK)});
    term.send_keys({hot_key(msg::MAIN_EXIT)});
    ASSERT_TRUE(term.wait_for(program_message(msg::LEAVE_QUESTION), 5)) << joined(term.screen());
    term.send_keys({"S"});
    ASSERT_TRUE(wait_file(suite.launch_record(), 15)) << joined(term.screen());
}

}  // namespace
