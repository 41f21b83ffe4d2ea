// First contact with the relay on the headless screen, in a temporary suite: the port that would
// not open says why (in the configured language, with the port, its device and speed), the relay
// number dialog names the line, and a relay that does not answer gets the dialog again with the
// number kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "app/run_state.h"
#include "app/start_link.h"
#include "catalogue/records.h"
#include "kit/headless.h"
#include "link/script_port.h"
#include "message_names.h"
#include "model/screens/model_selection.h"
#include "os/ticks.h"
#include "protocol/failure_messages.h"
#include "protocol/frames.h"
#include "protocol/line_description.h"
#include "screen/window_library.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "support/suite.h"
#include "support/unprivileged.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// The small window (error window, relay number dialog) stands at screen row 8, column 12.
constexpr int SMALL_ROW = 8, SMALL_COLUMN = 12;

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

// A headless screen that keeps rows 1 to 7 of the small window of every screen presented.
class NotingScreen : public kit::HeadlessBackend {
public:
    void present(const kit::Grid& g) override {
        kit::HeadlessBackend::present(g);
        std::vector<std::string> rows;
        for (int r = 1; r <= 7; ++r) {
            std::string row;
            for (int c = 2; c < 55; ++c) row += char(g.cells[SMALL_ROW + r][SMALL_COLUMN + c].ch);
            rows.push_back(trimmed(row));
        }
        presented.push_back(rows);
    }
    std::vector<std::vector<std::string>> presented;
};

class FirstContact : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(suite.module());
        kit::set_backend(&screen);
        library = std::make_unique<WindowLibrary>(WINDOW_LIBRARY);
        set_window_library(library.get());
        windows_before = kit::window_count();
    }
    void TearDown() override {
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        os::set_clock(nullptr);
        set_window_library(nullptr);
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    // Rows 1 to 7 of the small window at each key the user is asked for.
    void note_small_window() {
        screen.on_key = [this](kit::HeadlessBackend& s) {
            std::vector<std::string> rows;
            for (int r = 1; r <= 7; ++r) rows.push_back(trimmed(s.text(SMALL_ROW + r, SMALL_COLUMN + 2, 53)));
            seen.push_back(rows);
        };
    }
    // Opens the run's link as start-up does; the window it showed, when it failed.
    LinkOpenError start(const ConfigRecord& config) {
        state = std::make_unique<RunState>();
        state->config = config;
        LinkOpenError error = LinkOpenError::none;
        screen.push_key(' ');  // for the failure's window
        start_link(*state, &error);
        close_link(state->link);
        return error;
    }
    std::string com1() const { return suite.suite() + "/COM1"; }
    // COM1 a link to `target` (nullptr: no COM1); with `lock`, the device `pty` held and locked
    // as another program would: the descriptor to close afterwards, else -1.
    int lay_out_com1(const char* target, bool lock, const char* pty) {
        unlink(com1().c_str());
        if (target) {
            EXPECT_EQ(symlink(target, com1().c_str()), 0);
        }
        if (!lock) return -1;
        int holder = ::open(pty, O_RDWR | O_NOCTTY);
        EXPECT_GE(holder, 0);
        EXPECT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        return holder;
    }

    TempSuite suite;
    std::unique_ptr<ChangeDir> cd;
    NotingScreen screen;
    std::unique_ptr<WindowLibrary> library;
    std::unique_ptr<RunState> state;
    int windows_before = 0;
    std::vector<std::vector<std::string>> seen;
};

// Every reason a port does not open is on the screen, in the configured language, under message 7
// and the port with the device it means and its speed.
TEST_F(FirstContact, APortThatDoesNotOpenSaysWhyOnTheScreen) {
    int master, slave;
    char pty[256];
    ASSERT_EQ(openpty(&master, &slave, pty, nullptr, nullptr), 0);
    struct Case {
        const char* name;
        uint16_t port, speed, stop_bits;
        const char* target;  // where COM1 leads; nullptr: no COM1
        bool lock;           // another program holds the port
        LinkOpenError error;
        std::string line;
    } cases[] = {
        {"port 0", 0, 9600, 1, nullptr, false, LinkOpenError::bad_port_number, "COM0, 9600 bit/s"},
        {"port 36", 36, 9600, 1, nullptr, false, LinkOpenError::bad_port_number, "COM36, 9600 bit/s"},
        {"speed", 1, 5, 1, "/dev/null", false, LinkOpenError::bad_speed, "COM1 = /dev/null, 5 bit/s"},
        {"stop bits", 1, 9600, 3, "/dev/null", false, LinkOpenError::bad_stop_bits, "COM1 = /dev/null, 9600 bit/s"},
        {"missing", 1, 9600, 1, "/dev/ttyUSB-none", false, LinkOpenError::missing,
         "COM1 = /dev/ttyUSB-none, 9600 bit/s"},
        {"not serial", 1, 9600, 1, "/dev/null", false, LinkOpenError::not_serial, "COM1 = /dev/null, 9600 bit/s"},
        {"busy", 1, 19200, 1, pty, true, LinkOpenError::busy, "COM1 = " + std::string(pty) + ", 19200 bit/s"},
    };
    for (char language : {'I', 'E'}) {
        text::load_catalogs(language);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + language);
            int holder = lay_out_com1(c.target, c.lock, pty);
            ConfigRecord config = TempSuite::default_config();
            config.port_number = c.port;
            config.line_speed = c.speed;
            config.stop_bits = c.stop_bits;
            seen.clear();
            note_small_window();
            EXPECT_EQ(start(config), c.error);
            if (holder >= 0) ::close(holder);
            ASSERT_EQ(seen.size(), 1u);
            const std::vector<std::string>& rows = seen[0];
            EXPECT_EQ(rows[2], trimmed(text::program_text(msg::NO_COMMUNICATION)));
            EXPECT_EQ(rows[3], c.line);
            EXPECT_EQ(rows[4], trimmed(text::program_text(link_open_error_message(c.error))));
        }
    }
    close(master);
    close(slave);
}

// A device the user may not open: the reason, and the group that may.
TEST_F(FirstContact, NoPermissionSaysSoWithTheDialoutHint) {
    text::load_catalogs('E');
    std::string device = suite.suite() + "/ttyPRIVATE";
    int fd = ::open(device.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(symlink(device.c_str(), com1().c_str()), 0);
    ASSERT_EQ(chmod(suite.suite().c_str(), 0755), 0);
    ASSERT_EQ(chmod(suite.module().c_str(), 0755), 0);
    std::string result = run_unprivileged([&] {
        note_small_window();
        LinkOpenError error = start(TempSuite::default_config());
        std::string out = std::to_string(int(error)) + "\n";
        for (const auto& row : seen.empty() ? std::vector<std::string>{} : seen[0]) out += row + "\n";
        return out;
    });
    // The device's path is long here: its beginning gives way to "...".
    std::string expected = std::to_string(int(LinkOpenError::no_permission)) + "\n\n\n" +
                           trimmed(text::program_text(msg::NO_COMMUNICATION)) + "\nCOM1 = ..." +
                           device.substr(device.size() - 30) + ", 9600 bit/s\n" +
                           trimmed(text::program_text(msg::PORT_NO_PERMISSION)) + "\n" +
                           trimmed(text::program_text(msg::DIALOUT_HINT)) + "\n\n";
    EXPECT_EQ(result, expected);
}

// The relay number dialog names the port, its device and speed; a relay that does not answer
// has its message with the relay and the line, then the dialog again with the number typed, and
// the identification that follows names the relay and the line while it waits.
TEST_F(FirstContact, ASilentRelayGetsTheDialogAgainWithItsNumber) {
    text::load_catalogs('I');
    os::ManualClock clock;
    os::set_clock(&clock);
    serial::ScriptPort port;
    LineEngine engine;
    engine.port = &port;
    RelayContext relay;
    relay.engine = &engine;
    relay.port_number = 1;
    relay.device = "/dev/ttyUSB0";
    relay.line_speed = 9600;
    GroupRecord& d = *find_group('D');
    size_t payload = 0;
    for (size_t i = 0; i < d.item_count; ++i)
        if (mask_has(d.mask, i)) payload += d.items[i].wire_size;
    int requests = 0;
    port.responder = [&](serial::ScriptPort& s, const std::vector<uint8_t>& sent) {
        if (++requests == 1) return;  // the first identification: silence
        std::vector<uint8_t> data = {0x00, d.mask[0], d.mask[1], d.mask[2]};
        std::string id = "KVX 14   KVX1201A";
        data.insert(data.end(), id.begin(), id.end());
        data.resize(4 + payload, 0);
        s.arrive(relay_frame(FRAME_LAST, 1, 'A', 'L', data, 14, sent[frame_header::UNIT]));
    };
    std::vector<std::string> fields, lines;
    std::vector<uint32_t> ticks;
    note_small_window();
    // Relay 7, the failure's key, then Enter on the number kept.
    screen.push_keys({kit::keys::BACKSPACE, '7', kit::keys::ENTER, ' ', kit::keys::ENTER});
    ModelChoice model;
    SelectionResult settled = select_model(model, relay, MODE_DIRECT, 'C', 'E');
    EXPECT_TRUE(settled);
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(relay.relay_number, 7);
    EXPECT_STREQ(model.selected_model, "KVX1201A");

    // The dialog, the exchange window (looking for Esc), the failure, the dialog again.
    std::string line = "Port COM1 = /dev/ttyUSB0, 9600 bit/s";
    std::string prompt = trimmed(text::program_text(msg::RELAY_NUMBER_PROMPT));
    std::vector<std::vector<std::string>> dialogs, failures, waits;
    for (const auto& rows : seen)
        if (rows[2].rfind(prompt, 0) == 0) dialogs.push_back(rows);
    for (const auto& rows : screen.presented) {
        if (rows[2].rfind(trimmed(text::program_text(msg::LINK_NO_REPLY)), 0) == 0)
            failures.push_back(rows);
        else if (rows[1].rfind(text::program_text(msg::IDENTIFYING), 0) == 0)
            waits.push_back(rows);
    }
    ASSERT_GE(dialogs.size(), 3u);  // the number typed, its Enter; the dialog again
    for (const auto& rows : dialogs) EXPECT_EQ(rows[0], line);
    EXPECT_EQ(dialogs.back()[2], prompt + " 7") << "the number typed is kept";
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures[0][3], "Relay 7, COM1 = /dev/ttyUSB0, 9600 bit/s");
    ASSERT_FALSE(waits.empty());
    // The wait names the relay as the failure does ("Identifying the relay" / "Relay 7, ..."),
    // not "from relay 7" after a line that names the relay already.
    EXPECT_EQ(waits[0][2], "Relay 7, COM1 = /dev/ttyUSB0, 9600 bit/s");
}

// Esc in the dialog shown again ends the selection as it did the first time.
TEST_F(FirstContact, EscInTheDialogShownAgainSettlesNothing) {
    text::load_catalogs('I');
    os::ManualClock clock;
    os::set_clock(&clock);
    serial::ScriptPort port;  // never answers
    LineEngine engine;
    engine.port = &port;
    RelayContext relay;
    relay.engine = &engine;
    relay.port_number = 2;
    screen.push_keys({kit::keys::BACKSPACE, '4', kit::keys::ENTER, ' ', kit::keys::ESC});
    ModelChoice model;
    EXPECT_FALSE(select_model(model, relay, MODE_DIRECT, 'C', 'E'));
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(port.frames.size(), 1u);
}

}  // namespace

namespace {

// After a port that did not open, each relay number typed tries the port again: while it still
// does not open, its own reason comes back (never a relay's time-out, nothing having been sent),
// then the dialog with the number kept; once it opens, the relay is asked on it.
TEST_F(FirstContact, APortThatDidNotOpenIsTriedAgainNeverBlamedOnTheRelay) {
    text::load_catalogs('I');
    int master, slave;
    char pty[256];
    ASSERT_EQ(openpty(&master, &slave, pty, nullptr, nullptr), 0);
    const std::string port_file = suite.suite() + "/COM2";
    struct Case {
        const char* name;
        uint16_t port;
        const char* target;     // where COM1 leads; nullptr: no COM1
        const char* port_text;  // what COM2, a text file, holds; nullptr: no COM2
        bool lock;
        LinkOpenError error;
    } cases[] = {
        {"port number", 36, nullptr, nullptr, false, LinkOpenError::bad_port_number},
        {"missing device", 1, "/dev/ttyUSB-none", nullptr, false, LinkOpenError::missing},
        {"not serial", 1, "/dev/null", nullptr, false, LinkOpenError::not_serial},
        {"in use", 1, pty, nullptr, true, LinkOpenError::busy},
        {"bad port file", 2, nullptr, "telnet 192.0.2.1\n", false, LinkOpenError::bad_port_file},
        {"refused", 2, nullptr, "tcp:127.0.0.1:1\n", false, LinkOpenError::tcp_refused},
    };
    const std::string timeout = trimmed(text::program_text(msg::LINK_NO_REPLY));
    const std::string prompt = trimmed(text::program_text(msg::RELAY_NUMBER_PROMPT));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(port_file.c_str());
        if (c.port_text) write_file(port_file, c.port_text);
        int holder = lay_out_com1(c.target, c.lock, pty);
        ConfigRecord config = TempSuite::default_config();
        config.port_number = c.port;
        state = std::make_unique<RunState>();
        state->config = config;
        LinkOpenError error = LinkOpenError::none;
        screen.push_key(' ');  // start-up's message
        ASSERT_FALSE(start_link(*state, &error));
        EXPECT_EQ(error, c.error);
        ASSERT_TRUE(state->relay.reopen_port);
        // Relay 1, the port's message; relay 2, the message again; Esc.
        seen.clear();
        note_small_window();
        screen.push_keys({kit::keys::BACKSPACE, '1', kit::keys::ENTER, ' ', kit::keys::BACKSPACE, '2', kit::keys::ENTER,
                          ' ', kit::keys::ESC});
        ModelChoice model;
        EXPECT_FALSE(select_model(model, state->relay, MODE_DIRECT, 'C', 'I'));
        EXPECT_EQ(screen.keys_left(), 0u);
        if (holder >= 0) ::close(holder);
        std::vector<std::vector<std::string>> failures;
        size_t dialogs = 0;
        for (const auto& rows : seen) {
            if (rows[2].rfind(prompt, 0) == 0) ++dialogs;
            if (rows[2] == trimmed(text::program_text(msg::NO_COMMUNICATION))) failures.push_back(rows);
            for (const auto& row : rows) EXPECT_EQ(row.find(timeout), std::string::npos) << row;
        }
        ASSERT_EQ(failures.size(), 2u) << "one for each number typed";
        for (const auto& rows : failures)
            EXPECT_EQ(rows[4], trimmed(text::program_text(link_open_error_message(c.error))));
        EXPECT_GE(dialogs, 3u);
        EXPECT_EQ(state->relay.engine, nullptr);
    }

    // The device comes: the next number opens the port and asks the relay on it.
    unlink(port_file.c_str());
    unlink(com1().c_str());
    ASSERT_EQ(symlink("/dev/ttyUSB-none", com1().c_str()), 0);
    ConfigRecord config = TempSuite::default_config();
    state = std::make_unique<RunState>();
    state->config = config;
    screen.push_key(' ');
    ASSERT_FALSE(start_link(*state));
    unlink(com1().c_str());
    ASSERT_EQ(symlink(pty, com1().c_str()), 0);
    os::ManualClock clock;
    os::set_clock(&clock);
    seen.clear();
    note_small_window();
    // Relay 3 (the silent relay's message), then Esc in the dialog.
    screen.push_keys({kit::keys::BACKSPACE, '3', kit::keys::ENTER, ' ', kit::keys::ESC});
    ModelChoice model;
    EXPECT_FALSE(select_model(model, state->relay, MODE_DIRECT, 'C', 'I'));
    ASSERT_NE(state->relay.engine, nullptr);
    uint8_t sent[64];
    ssize_t n = read(master, sent, sizeof sent);
    ASSERT_GT(n, 8) << "the identification went out on the port";
    EXPECT_EQ(sent[frame_header::UNIT], 3);
    close_link(state->link);
    close(master);
    close(slave);
}

}  // namespace
