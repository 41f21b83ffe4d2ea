// The kit's menu bar on the real terminal: kit_demo in a detached 80 x 25 tmux session, keys sent
// with send-keys and the screen read back with capture-pane, compared with the same menu drawn on
// the headless backend in this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/headless.h"
#include "support/paths.h"
#include "support/tmux.h"
#include "tests/probes/kit_demo_menu.h"
#include "text/cp437.h"

namespace {

using Screen = std::vector<std::string>;  // 25 rows of 80 CP437 characters

class DemoSession {
public:
    DemoSession() {
        std::string script = "TERM=tmux-256color LANG=C.UTF-8 LC_ALL= " + testing_support::probe("kit_demo") +
                             "; echo \"demo exit=$?\"; exec sleep 600";
        tmux("new-session -d -x 80 -y 25 " + testing_support::shell_quote(script));
    }
    // The server, what its pane ran and its socket end with the session.
    std::string tmux(const std::string& args) { return server_.run(args); }
    void keys(const std::string& args) { tmux("send-keys " + args); }
    std::string text() { return tmux("capture-pane -p"); }
    Screen screen() {
        Screen rows;
        std::istringstream in(text());
        for (std::string line; std::getline(in, line) && rows.size() < 25;) {
            std::string row = text::utf8_to_cp437(line);
            row.resize(80, ' ');
            rows.push_back(row);
        }
        rows.resize(25, std::string(80, ' '));
        return rows;
    }
    // Waits (up to five seconds) until the terminal shows `expected`; the last screen read.
    Screen wait_for(const Screen& expected) {
        Screen shown;
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < end;) {
            shown = screen();
            if (shown == expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return shown;
    }
    bool wait_for_text(const std::string& what) {
        for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
             std::chrono::steady_clock::now() < end;) {
            if (text().find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    testing_support::TmuxServer server_{"tmux -u -f /dev/null"};
};

std::string show(const Screen& s) {
    std::string out;
    for (const std::string& r : s) out += text::cp437_to_utf8(r) + "\n";
    return out;
}

// The demo's menu on the headless backend, with the screen taken before each of the keys.
std::vector<Screen> headless_screens(const std::vector<int>& keys, std::optional<int>& chosen) {
    kit::HeadlessBackend headless;
    kit::set_backend(&headless);
    std::vector<Screen> screens;
    headless.on_key = [&](kit::HeadlessBackend& h) {
        Screen s;
        for (int r = 0; r < kit::SCREEN_ROWS; ++r) s.push_back(h.text(r));
        screens.push_back(s);
    };
    for (int k : keys) headless.push_key(k);
    {
        kit_demo::DemoScreen demo;
        chosen = demo.bar.run();
    }
    kit::set_backend(nullptr);
    return screens;
}

TEST(KitTerminal, MenuBarShowsOnTheTerminalWhatItShowsHeadless) {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    ASSERT_EQ(access(testing_support::probe("kit_demo").c_str(), X_OK), 0) << "kit_demo is not built";

    std::optional<int> chosen;
    std::vector<Screen> expected = headless_screens({'r', kit::keys::DOWN, kit::keys::ENTER}, chosen);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(chosen, kit_demo::WRITE);
    // The headless screens hold what the test means to see: the bar, then the open pull-down.
    ASSERT_NE(expected[0][3].find("Edit   File   Relay   Swap   Quit"), std::string::npos);
    ASSERT_EQ(expected[2][7].substr(17, 7), " Write ");

    DemoSession demo;
    Screen shown = demo.wait_for(expected[0]);
    EXPECT_EQ(shown, expected[0]) << "terminal:\n" << show(shown) << "headless:\n" << show(expected[0]);
    demo.keys("r");
    demo.keys("Down");
    shown = demo.wait_for(expected[2]);
    EXPECT_EQ(shown, expected[2]) << "terminal:\n" << show(shown) << "headless:\n" << show(expected[2]);
    demo.keys("Enter");
    EXPECT_TRUE(demo.wait_for_text("chosen: 32")) << demo.text();
    EXPECT_TRUE(demo.wait_for_text("demo exit=0")) << demo.text();
}

TEST(KitTerminal, EscLeavesWithoutAChoice) {
    if (system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    DemoSession demo;
    ASSERT_TRUE(demo.wait_for_text("Edit the values")) << demo.text();
    demo.keys("f");
    ASSERT_TRUE(demo.wait_for_text("Load from a file")) << demo.text();
    demo.keys("Escape");
    ASSERT_TRUE(demo.wait_for_text("Settings files")) << demo.text();
    demo.keys("Escape");
    EXPECT_TRUE(demo.wait_for_text("chosen: none")) << demo.text();
}

}  // namespace
