// The terminal backend on a real terminal: term_probe in a detached tmux session, its screen read
// back with capture-pane and its keys sent with send-keys.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "support/paths.h"
#include "support/tmux.h"

namespace {

bool have_tmux() { return system("tmux -V >/dev/null 2>&1") == 0; }

// One tmux server on a private socket running the probe in a shell that, when the probe ends,
// reports its exit status and the terminal's line modes, then stays.
class ProbeSession {
public:
    // `launch` runs the probe (default: the probe itself, with `args`).
    explicit ProbeSession(const std::string& term = "tmux-256color", const std::string& args = "",
                          const std::string& launch = "") {
        std::string probe = launch.empty() ? testing_support::probe("term_probe") + " " + args : launch;
        std::string script = "TERM=" + term + " LANG=C.UTF-8 LC_ALL= " + probe +
                             "; echo \"probe exit=$?\"; stty -a | tr ' ;' '\\n\\n' | "
                             "grep -x -e icanon -e -icanon -e echo -e -echo | tr '\\n' ' '; "
                             "echo; exec sleep 600";
        tmux("new-session -d -x 80 -y 25 " + testing_support::shell_quote(script));
    }
    std::string tmux(const std::string& args) { return server_.run(args); }
    std::string screen(bool colours = false) { return tmux(colours ? "capture-pane -p -e" : "capture-pane -p"); }
    std::vector<std::string> lines(bool colours = false) {
        std::vector<std::string> out;
        std::istringstream s(screen(colours));
        for (std::string l; std::getline(s, l);) out.push_back(l);
        return out;
    }
    std::string line(int row) {
        auto l = lines();
        return row < int(l.size()) ? l[size_t(row)] : std::string();
    }
    std::string display(const std::string& format) {
        std::string s = tmux("display -p " + testing_support::shell_quote(format));
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    void keys(const std::string& args) { tmux("send-keys " + args); }

    // Waits until the screen holds `text` (up to a few seconds); false when it never does.
    bool wait_for(const std::string& text) {
        return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    bool wait_until(const std::function<bool(const std::string&)>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (done(screen())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The probe's process id, as it shows it.
    pid_t probe_pid() {
        std::string s = screen();
        auto at = s.find("pid ");
        return at == std::string::npos ? -1 : pid_t(std::stol(s.substr(at + 4)));
    }
    // The key count the probe shows.
    int keys_read() {
        std::string l = line(9);
        auto at = l.find("keys read: ");
        return at == std::string::npos ? 0 : std::stoi(l.substr(at + 11));
    }

private:
    testing_support::TmuxServer server_{"tmux -u -f /dev/null"};
};

class KitTerminalProbe : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(testing_support::probe("term_probe").c_str(), X_OK), 0) << "term_probe is not built";
    }
};

const std::string FRAME_TOP_LEFT = "\u2554";
const std::string FRAME_TOP_RIGHT = "\u2557";
const std::string FRAME_HORIZONTAL = "\u2550";
const std::string FRAME_VERTICAL = "\u2551";
const std::string FRAME_BOTTOM_LEFT = "\u255a";
const std::string FRAME_BOTTOM_RIGHT = "\u255d";
const std::string ACCENTS = "Configuraci\u00f3n se\u00f1al \u00e9\u00e0\u00fc\u00e7 \u00c7\u00d1";
const std::string BLOCKS = "\u2591\u2591\u2592\u2592\u2593\u2593\u2588\u2588\u2584\u2584\u2580\u2580";

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool ends_with(const std::string& s, const std::string& p) {
    std::string t = s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t.size() >= p.size() && t.compare(t.size() - p.size(), p.size(), p) == 0;
}

void expect_pattern(ProbeSession& s) {
    auto l = s.lines();
    ASSERT_GE(l.size(), 25u);
    EXPECT_TRUE(starts_with(l[0], FRAME_TOP_LEFT + FRAME_HORIZONTAL + FRAME_HORIZONTAL)) << l[0];
    EXPECT_TRUE(ends_with(l[0], FRAME_HORIZONTAL + FRAME_TOP_RIGHT)) << l[0];
    EXPECT_NE(l[0].find(" Terminal probe "), std::string::npos) << l[0];
    for (int r : {1, 12, 23}) {
        EXPECT_TRUE(starts_with(l[size_t(r)], FRAME_VERTICAL)) << r << ": " << l[size_t(r)];
        EXPECT_TRUE(ends_with(l[size_t(r)], FRAME_VERTICAL)) << r << ": " << l[size_t(r)];
    }
    EXPECT_TRUE(starts_with(l[24], FRAME_BOTTOM_LEFT + FRAME_HORIZONTAL)) << l[24];
    EXPECT_TRUE(ends_with(l[24], FRAME_HORIZONTAL + FRAME_BOTTOM_RIGHT)) << l[24];
    EXPECT_EQ(l[3], FRAME_VERTICAL + " " + ACCENTS + std::string(78 - 1 - 27, ' ') + FRAME_VERTICAL);
    EXPECT_NE(l[4].find(BLOCKS), std::string::npos) << l[4];
}

void expect_terminal_given_back(ProbeSession& s, int exit_status) {
    ASSERT_TRUE(s.wait_for("probe exit=" + std::to_string(exit_status))) << s.screen();
    ASSERT_TRUE(s.wait_for("icanon echo")) << s.screen();  // line editing and echo are back
    EXPECT_EQ(s.display("#{alternate_on}"), "0");
    EXPECT_EQ(s.display("#{cursor_flag}"), "1");
}

TEST_F(KitTerminalProbe, ShowsFrameAccentsAndBlocksAsUnicode) {
    ProbeSession s;
    ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
    expect_pattern(s);
    EXPECT_NE(s.screen().find("display: colour"), std::string::npos);
    // The pattern shows no cursor, and runs on the terminal's alternate screen.
    EXPECT_EQ(s.display("#{cursor_flag}"), "0");
    EXPECT_EQ(s.display("#{alternate_on}"), "1");
}

TEST_F(KitTerminalProbe, ColoursFollowTheTerminal) {
    struct Case {
        const char* term;
        const char* display;
        std::vector<std::string> expected;  // what capture-pane -e shows of the pattern
    } cases[] = {
        // 256 colours: bright colours proper; the top attribute bit a bright background.
        {"tmux-256color",
         "display: colour",
         {"\x1b[97m\x1b[44m" + FRAME_TOP_LEFT, "\x1b[93m\x1b[44m" + BLOCKS, "\x1b[97m\x1b[41m red ",
          "\x1b[92m\x1b[42m green ", "\x1b[30m\x1b[101m bright back "}},
        // 8 colours: bright foregrounds bold, the bright background its dark colour.
        {"screen", "display: colour", {"\x1b[1m\x1b[37m\x1b[44m" + FRAME_TOP_LEFT, "\x1b[30m\x1b[41m bright back "}},
        // No colours: light backgrounds and black text reverse, bright bold, dark backgrounds
        // dropped.
        {"vt100",
         "display: monochrome",
         {"\x1b[1m" + FRAME_TOP_LEFT, "\x1b[1m red ", "\x1b[1;7m green ", "\x1b[7m bright back "}},
    };
    for (const auto& c : cases) {
        ProbeSession s(c.term);
        ASSERT_TRUE(s.wait_for(c.display)) << c.term << "\n" << s.screen();
        std::string shown = s.screen(true);
        for (const auto& e : c.expected)
            EXPECT_NE(shown.find(e), std::string::npos) << c.term << ": no " << e << "\n" << shown;
        expect_pattern(s);
    }
}

TEST_F(KitTerminalProbe, KeysShowTheirDosCodes) {
    ProbeSession s;
    ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
    const struct {
        const char* keys;  // send-keys arguments
        const char* code;
    } cases[] = {
        {"Up", "0x4800"},
        {"Down", "0x5000"},
        {"Left", "0x4B00"},
        {"Right", "0x4D00"},
        {"PageUp", "0x4900"},
        {"PageDown", "0x5100"},
        {"Home", "0x4700"},
        {"End", "0x4F00"},
        {"IC", "0x5200"},
        {"DC", "0x5300"},
        {"F1", "0x3B00"},
        {"F2", "0x3C00"},
        {"F4", "0x3E00"},
        {"F5", "0x3F00"},
        {"F9", "0x4300"},
        {"F10", "0x4400"},
        {"BTab", "0x0F00"},
        {"C-Left", "0x7300"},
        {"C-Right", "0x7400"},
        {"Enter", "0x000D"},
        {"BSpace", "0x0008"},
        {"C-h", "0x0008"},
        {"Tab", "0x0009"},
        {"Escape", "0x001B"},
        {"a", "0x0061"},
        {"-l \u00f1", "0x00A4"},
        {"-l \u00c9", "0x0090"},
        {"M-x", "0x2D00"},
        // No CP437 form: the euro sign is no key, the next key is read as usual.
        {"-l \u20ac x", "0x0078"},
    };
    int count = 0;
    for (const auto& c : cases) {
        s.keys(c.keys);
        ++count;
        std::string want = "key " + std::string(c.code);
        bool shown = s.wait_until(
            [&](const std::string&) { return s.line(8).find(want) != std::string::npos && s.keys_read() == count; });
        EXPECT_TRUE(shown) << c.keys << ": wanted " << want << " as key " << count << ", screen shows\n"
                           << s.line(8) << "\n"
                           << s.line(9);
        if (!shown) count = s.keys_read();
    }
}

TEST_F(KitTerminalProbe, AKeySendsOnlyTheCellsThatChanged) {
    // The probe's output recorded on its way to the terminal.
    testing_support::TempDir dir;
    std::string log = dir / "output";
    ProbeSession s("tmux-256color", "", "script -q -f -c " + testing_support::probe("term_probe") + " " + log);
    ASSERT_TRUE(s.wait_for(ACCENTS)) << s.screen();
    auto size = [&] {
        struct stat st {};
        return stat(log.c_str(), &st) == 0 ? long(st.st_size) : -1L;
    };
    long before = size();
    EXPECT_GT(before, 2000);  // the whole screen went out once
    s.keys("x");
    ASSERT_TRUE(s.wait_for("key 0x0078")) << s.screen();
    ASSERT_TRUE(s.wait_for("keys read: 1"));
    // Two short texts changed: a few dozen bytes, not the screen again.
    EXPECT_LT(size() - before, 120);
}

TEST_F(KitTerminalProbe, SmallTerminalShowsNoticeUntilLargeEnough) {
    ProbeSession s;
    ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
    s.tmux("resize-window -x 60 -y 20");
    ASSERT_TRUE(s.wait_for("Terminal too small: 60x20, needs 80x24")) << s.screen();
    EXPECT_EQ(s.screen().find(FRAME_TOP_LEFT), std::string::npos);
    // Keys typed on a screen the user cannot see are not taken.
    s.keys("a");
    s.tmux("resize-window -x 79 -y 25");
    ASSERT_TRUE(s.wait_for("too small: 79x25,")) << s.screen();
    s.tmux("resize-window -x 80 -y 25");
    ASSERT_TRUE(s.wait_for(ACCENTS)) << s.screen();
    expect_pattern(s);
    s.keys("b");
    ASSERT_TRUE(s.wait_for("key 0x0062")) << s.screen();
    EXPECT_EQ(s.keys_read(), 1);
    // A larger terminal shows the screen centred: 2 rows above, 3 below, 10 columns either side.
    s.tmux("resize-window -x 100 -y 30");
    ASSERT_TRUE(s.wait_until([&](const std::string& text) {
        auto rows = s.lines();
        return rows.size() >= 3 && text.find(ACCENTS) != std::string::npos &&
               rows[2].find(FRAME_TOP_LEFT) != std::string::npos;
    })) << s.screen();
    auto l = s.lines();
    ASSERT_GE(l.size(), 27u);
    for (int r : {0, 1}) EXPECT_EQ(l[size_t(r)].find(FRAME_HORIZONTAL), std::string::npos) << r << ": " << l[size_t(r)];
    EXPECT_EQ(l[2].find(FRAME_TOP_LEFT), l[2].find_first_not_of(' ')) << l[2];
    EXPECT_EQ(l[2].find(FRAME_TOP_LEFT), 10u) << l[2];
    EXPECT_EQ(l[26].find(FRAME_BOTTOM_LEFT), 10u) << l[26];
    EXPECT_TRUE(ends_with(l[2], FRAME_TOP_RIGHT)) << l[2];
}

TEST_F(KitTerminalProbe, QuitLeavesTheScreenAndGivesTheTerminalBack) {
    ProbeSession s;
    ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
    s.keys("q");
    expect_terminal_given_back(s, 0);
    // The probe's screen stays, only moved up by the lines the shell wrote after it.
    auto l = s.lines();
    ASSERT_GE(l.size(), 25u);
    EXPECT_EQ(l[1], FRAME_VERTICAL + " " + ACCENTS + std::string(78 - 1 - 27, ' ') + FRAME_VERTICAL);
    EXPECT_TRUE(starts_with(l[2], FRAME_VERTICAL + " " + BLOCKS)) << l[2];
    for (int r = 3; r < 22; ++r) EXPECT_TRUE(starts_with(l[size_t(r)], FRAME_VERTICAL)) << r << ": " << l[size_t(r)];
    EXPECT_TRUE(starts_with(l[22], "probe exit=0")) << l[22];
    EXPECT_TRUE(ends_with(l[22], FRAME_HORIZONTAL + FRAME_BOTTOM_RIGHT)) << l[22];
}

TEST_F(KitTerminalProbe, EscTwiceClearsAndGivesTheTerminalBack) {
    ProbeSession s;
    ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
    s.keys("Escape");
    ASSERT_TRUE(s.wait_for("key 0x001B")) << s.screen();
    s.keys("Escape");
    expect_terminal_given_back(s, 0);
    std::string shown = s.screen();
    EXPECT_EQ(shown.find(FRAME_VERTICAL), std::string::npos) << shown;
    EXPECT_TRUE(starts_with(shown, "probe exit=0")) << shown;
}

TEST_F(KitTerminalProbe, TerminationSignalGivesTheTerminalBackAndEndsByIt) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        ProbeSession s;
        ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
        pid_t pid = s.probe_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        expect_terminal_given_back(s, 128 + sig);
        EXPECT_EQ(s.screen().find(FRAME_VERTICAL), std::string::npos) << sig << "\n" << s.screen();
    }
}

TEST_F(KitTerminalProbe, CrashGivesTheTerminalBack) {
    ProbeSession s("tmux-256color", "--fatal-key");
    ASSERT_TRUE(s.wait_for("pid ")) << s.screen();
    s.keys("!");
    expect_terminal_given_back(s, 128 + SIGSEGV);
}

}  // namespace
