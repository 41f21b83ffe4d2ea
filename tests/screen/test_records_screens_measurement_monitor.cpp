// The measurement monitor on the headless screen, reading group "R" from a scripted relay: how
// a key and a silent relay end it, and what each turn leaves on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "kit/headless.h"
#include "message_names.h"
#include "os/ticks.h"
#include "records/monitor_rate.h"
#include "records/screens/measurement_monitor.h"
#include "screen/window_library.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

constexpr uint8_t FRAME_LAST = 3;
constexpr uint16_t RELAY = 1;

// A headless screen that tells the test each time the monitor looks for a key: once per turn,
// before its read.
class PolledScreen : public kit::HeadlessBackend {
public:
    std::function<void(PolledScreen&)> on_poll;
    int polls = 0;
    bool key_waiting() override {
        ++polls;
        if (on_poll) on_poll(*this);
        return HeadlessBackend::key_waiting();
    }
};

// The reply of a relay to a read of group "R": status 0, the mask, the five channels' counts.
Bytes r_reply(const std::vector<uint16_t>& counts) {
    Bytes data = {0, 0xF8, 0x00, 0x00};
    for (uint16_t c : counts) {
        data.push_back(uint8_t(c & 0xFF));
        data.push_back(uint8_t(c >> 8));
    }
    return relay_frame(FRAME_LAST, 1, 'A', 'L', data, 14, RELAY);
}

class MonitorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        text::load_catalogs('I');
        for (auto& band : dead_bands) band.shown = 0;
        std::memset(group_r_storage, 0, sizeof group_r_storage);
        relay.engine = &line.engine;
        relay.relay_number = RELAY;
        relay.access_level = ACCESS_READ;
        windows_before = kit::window_count();
        // The menu's background stands under the monitor, its cursor shown.
        background = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "vacia.win"));
        kit::set_cursor_shown(background, true);
        // Each read is answered with the next reply of `replies`; past their end the relay is
        // silent. `during_read` runs while a read is on the line.
        line.port.responder = [this](serial::ScriptPort& p, const std::vector<uint8_t>&) {
            ++reads;
            if (during_read) during_read(reads);
            if (size_t(reads) <= replies.size()) p.arrive(r_reply(replies[size_t(reads) - 1]));
        };
    }
    void TearDown() override {
        background.reset();
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
        for (auto& band : dead_bands) band.shown = 0;
        std::memset(group_r_storage, 0, sizeof group_r_storage);
    }
    void monitor() { measurement_monitor(relay, *find_group('R'), "KVX1*0*A", 'C'); }
    // The value drawn after the label of channel `k` (up to the window's frame).
    std::string value(int k) {
        int row, col;
        const char* label = text::device_text(device_msg::PHASE_A_CURRENT + k, &row, &col);
        int from = col + int(std::strlen(label)) + 1;
        std::string t = screen.text(row - 1, from, 79 - from);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    // Whether this look for a key follows a turn's read: the monitor looks once before each
    // read, and once more on its way out.
    bool drawn_turn(const PolledScreen& s) const { return reads == s.polls - 1; }
    std::vector<std::string> values() {
        std::vector<std::string> v;
        for (int k = 0; k < 5; ++k) v.push_back(value(k));
        return v;
    }

    std::unique_ptr<ChangeDir> cd;
    PolledScreen screen;
    ScriptedLine line;
    RelayContext relay;
    int windows_before = 0;
    kit::OwnedWindow background;
    std::vector<std::vector<uint16_t>> replies;
    std::function<void(int)> during_read;
    int reads = 0;
};

TEST_F(MonitorScreen, AKeyPressedDuringAReadEndsTheMonitorAfterThatTurnAndIsDropped) {
    replies = {{200, 196, 204, 60, 230}, {240, 236, 244, 80, 240}, {100, 100, 100, 100, 100}};
    std::vector<std::vector<std::string>> seen;
    bool cursor_seen = false;
    screen.on_poll = [&](PolledScreen& s) {
        cursor_seen = cursor_seen || s.grid().cursor_visible;
        if (s.polls > 1 && drawn_turn(s)) seen.push_back(values());  // nothing drawn before the first read
    };
    during_read = [&](int read) {
        if (read == 2) screen.push_key('x');
    };
    monitor();
    // The turn whose read saw the key is finished and drawn; no further read goes out.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(line.port.frames.size(), 2u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"5.00", "4.90", "5.10", "30.00", "230.00"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"6.00", "5.90", "6.10", "40.00", "240.00"}));
    EXPECT_FALSE(cursor_seen);
    // The key was taken, so whatever comes next does not see it; the cursor is as before.
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(screen.keys_read, 1);
    EXPECT_TRUE(screen.grid().cursor_visible);
}

// F1 (or '?') shows the monitor's help over the readings, which go on once it is closed; only
// another key ends the monitor.
TEST_F(MonitorScreen, TheHelpKeyShowsTheMonitorsHelpAndTheReadingsGoOn) {
    for (int help_key : {int(kit::keys::F1), int('?')}) {
        SCOPED_TRACE(help_key);
        replies = {{200, 196, 204, 60, 230}, {240, 236, 244, 80, 240}, {100, 100, 100, 100, 100}};
        reads = 0;
        during_read = [&](int read) {
            if (read == 1) screen.push_keys({help_key, ' '});  // the help key, then the one that closes it
            if (read == 2) screen.push_key('x');
        };
        std::vector<std::string> at_help;
        screen.on_key = [&](kit::HeadlessBackend& s) {
            if (screen.keys_read == 1)
                for (int r = 0; r < kit::SCREEN_ROWS; ++r) at_help.push_back(s.text(r));
        };
        monitor();
        EXPECT_EQ(reads, 2) << "a reading after the help, then the end";
        EXPECT_EQ(screen.keys_left(), 0u);
        std::string all;
        for (const std::string& r : at_help) all += r + "\n";
        for (int n : {800, 814, 834, 836, 1394})  // 1394: the readings wait meanwhile
            EXPECT_NE(all.find(std::string(text::program_text(n)).substr(0, 30)), std::string::npos) << n << "\n"
                                                                                                     << all;
        screen.keys_read = 0;
    }
}

TEST_F(MonitorScreen, AKeyWaitingBeforehandEndsItBeforeAnyRead) {
    screen.push_key('x');
    monitor();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(screen.keys_left(), 0u);
}

TEST_F(MonitorScreen, ARelayThatStopsAnsweringEndsTheMonitorAfterTheErrorMessage) {
    replies = {{200, 196, 204, 60, 230}, {240, 236, 244, 80, 240}};
    std::string error;
    std::vector<std::string> last_drawn;
    bool cursor_seen = false;
    int polls_at_error = 0;
    screen.on_poll = [&](PolledScreen& s) {
        cursor_seen = cursor_seen || s.grid().cursor_visible;
        last_drawn = values();
    };
    // The error window waits for a key: the key is pressed only then.
    screen.on_key = [&](kit::HeadlessBackend& s) {
        error = s.text(11, 14, 52);
        polls_at_error = screen.polls;
        s.push_key(' ');
    };
    monitor();
    std::string expected = text::program_text(msg::LINK_NO_REPLY);
    EXPECT_EQ(error.substr(0, expected.size()), expected);
    // Silent from the third read on: after its message the monitor ends (looking for a key to
    // leave the loop and once more to drop it), with no further read and nothing drawn over the
    // last good values.
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(line.port.frames.size(), 3u);
    EXPECT_EQ(screen.polls, polls_at_error + 2);
    EXPECT_EQ(last_drawn, (std::vector<std::string>{"6.00", "5.90", "6.10", "40.00", "240.00"}));
    EXPECT_FALSE(cursor_seen);
    EXPECT_TRUE(screen.grid().cursor_visible);
    EXPECT_EQ(screen.keys_left(), 0u);
}

TEST_F(MonitorScreen, AValueThatGetsShorterLeavesNoDigitOfTheOneBefore) {
    // 100.00 degrees, then 9.00: the shorter text must not keep the longer one's last digits.
    replies = {{200, 196, 204, 200, 230}, {200, 196, 204, 18, 230}};
    std::vector<std::vector<std::string>> seen;
    screen.on_poll = [&](PolledScreen& s) {
        if (s.polls > 1 && drawn_turn(s)) seen.push_back(values());
        if (s.polls == 3) s.push_key('x');
    };
    monitor();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0][3], "100.00");
    EXPECT_EQ(seen[1][3], "9.00");
}

// The bottom row of the monitor (window row 23), without the blanks around it.
std::string bottom_row(kit::HeadlessBackend& s) {
    std::string t = s.text(23, 1, 78);
    size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? "" : t.substr(b, t.find_last_not_of(' ') - b + 1);
}

std::string clock_text(int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char out[16];
    std::strftime(out, sizeof out, "%H:%M:%S", &local);
    return out;
}

TEST_F(MonitorScreen, TheBottomRowNamesTheStopKeyTheTimeOfTheLastReadingAndTheTurnsPerSecond) {
    replies.assign(40, {200, 196, 204, 60, 230});
    std::vector<std::string> rows;
    screen.on_poll = [&](PolledScreen& s) {
        if (s.polls > 1) rows.push_back(bottom_row(s));
        if (s.polls == 26) s.push_key(kit::keys::ESC);
    };
    monitor();
    ASSERT_EQ(reads, 25);
    // The first reading: the time, no rate yet (one turn). Each turn waits the rest of its tenth
    // of a second on the keyboard, so the 25th reading is 2.4 s later, at ten turns a second.
    const std::string stop = "Esc stops the readings";
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0], stop + std::string(36 - int(stop.size()), ' ') + "Read at " + clock_text(screen.wall_start) +
                           "        - turns/s");
    EXPECT_EQ(rows[24], stop + std::string(36 - int(stop.size()), ' ') + "Read at " +
                            clock_text(screen.wall_start + 2) + "     10.0 turns/s");
    EXPECT_EQ(screen.now_ns, 2500000000);
}

TEST_F(MonitorScreen, EachTurnWaitsOnTheKeyboardForTheRestOfItsPeriodAndAKeyEndsTheWaitAtOnce) {
    replies.assign(10, {200, 196, 204, 60, 230});
    std::vector<int64_t> waits;
    screen.on_wait = [&](kit::HeadlessBackend& s, int64_t ns) {
        waits.push_back(ns);
        // The user presses a key during the third wait: it is not waited out.
        if (waits.size() == 3) s.push_key('x');
    };
    monitor();
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(waits, (std::vector<int64_t>{100000000, 100000000, 100000000}));
    EXPECT_EQ(screen.now_ns, 200000000);
    EXPECT_EQ(screen.keys_left(), 0u);
}

TEST_F(MonitorScreen, TheRateSetsThePeriodAndZeroReadsAsFastAsTheLineAnswers) {
    for (double hz : {2.5, 0.0}) {
        SCOPED_TRACE(hz);
        reads = 0;
        screen.now_ns = 0;
        screen.waits = 0;
        replies.assign(4, {200, 196, 204, 60, 230});
        std::vector<int64_t> waits;
        screen.on_wait = [&](kit::HeadlessBackend&, int64_t ns) { waits.push_back(ns); };
        screen.on_poll = [&](PolledScreen& s) {
            if (reads == 4 && s.keys_left() == 0) s.push_key('x');
        };
        measurement_monitor(relay, *find_group('R'), "KVX1*0*A", 'C', hz);
        EXPECT_EQ(reads, 4);
        if (hz > 0) {
            EXPECT_EQ(waits, (std::vector<int64_t>(4, 400000000)));
        } else {
            EXPECT_TRUE(waits.empty());
        }
    }
}

TEST_F(MonitorScreen, ABadRateInTheEnvironmentIsSaidAndTheDefaultUsed) {
    const char* before = std::getenv("TELVARA_MONITOR_HZ");
    std::string saved = before ? before : "";
    const struct {
        const char* text;
        double hz;
        bool said;
    } CASES[] = {{"", 10, false}, {"4", 4, false}, {"0", 0, false}, {"fast", 10, true}, {"5000", 10, true}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.text);
        setenv("TELVARA_MONITOR_HZ", c.text, 1);
        std::string shown;
        screen.on_key = [&](kit::HeadlessBackend& s) { shown = s.text(11, 14, 52); };
        if (c.said) screen.push_key(' ');
        EXPECT_DOUBLE_EQ(monitor_rate_of_run(), c.hz);
        std::string message = text::program_text(msg::BAD_MONITOR_RATE);
        EXPECT_EQ(shown.substr(0, message.size()), c.said ? message : "");
        screen.on_key = nullptr;
    }
    if (before)
        setenv("TELVARA_MONITOR_HZ", saved.c_str(), 1);
    else
        unsetenv("TELVARA_MONITOR_HZ");
}

TEST_F(MonitorScreen, AResizeDuringTheMonitorShowsTheWholeScreenOnTheNewTerminal) {
    replies.assign(6, {200, 196, 204, 60, 230});
    std::vector<kit::ScreenFit> fits;
    int redraws_before = 0;
    screen.on_wait = [&](kit::HeadlessBackend& s, int64_t) {
        if (s.waits == 2) {
            redraws_before = s.full_redraws;
            s.resize(40, 120);
        }
        if (s.waits == 4) s.resize(24, 80);
        if (s.waits == 3 || s.waits == 5) fits.push_back(s.fit());
        if (s.waits == 5) s.push_key('x');
    };
    // The terminal's rows and the screen's, as each stood after the turn that followed a resize.
    std::vector<std::vector<std::string>> terminal, grid;
    screen.on_poll = [&](PolledScreen& s) {
        if ((reads == 3 && terminal.empty()) || (reads == 5 && terminal.size() == 1)) {
            std::vector<std::string> rows, cells;
            for (int r = 0; r < s.rows(); ++r) rows.push_back(s.terminal_text(r));
            for (int r = 0; r < 25; ++r) cells.push_back(s.text(r));
            terminal.push_back(rows);
            grid.push_back(cells);
        }
    };
    monitor();
    EXPECT_EQ(screen.full_redraws, redraws_before + 2);
    ASSERT_EQ(fits.size(), 2u);
    ASSERT_EQ(terminal.size(), 2u);
    // Centred on 120 x 40: rows 7 to 31, columns 20 to 99, every row of the screen.
    EXPECT_EQ(fits[0].top, 7);
    EXPECT_EQ(fits[0].left, 20);
    for (int r = 0; r < 25; ++r) EXPECT_EQ(terminal[0][size_t(7 + r)].substr(20, 80), grid[0][size_t(r)]) << r;
    EXPECT_EQ(terminal[0][0], std::string(120, '\xB0'));  // the menu's background all around
    // On 80 x 24: one row that repeats its neighbour folded away, every other row in its order.
    ASSERT_GE(fits[1].folded, 0);
    const auto& shown = grid[1];
    size_t f = size_t(fits[1].folded);
    EXPECT_TRUE(shown[f] == shown[f - 1] || shown[f] == shown[f + 1]) << f;
    for (int r = 0; r < 25; ++r) {
        if (r == fits[1].folded) continue;
        EXPECT_EQ(terminal[1][size_t(fits[1].row_of(r))], shown[size_t(r)]) << r;
    }
    EXPECT_NE(terminal[1][22].find("Esc stops the readings"), std::string::npos);
}

}  // namespace
