// The window of an exchange in progress, on the headless screen against a scripted line: what it
// says and when it comes (counted in the scripted clock's ticks), its bar, count and countdown,
// and Esc stopping a long read and a multi-frame write at a frame boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/records.h"
#include "kit/headless.h"
#include "link/script_port.h"
#include "model/screens/model_selection.h"
#include "os/ticks.h"
#include "protocol/operations.h"
#include "relay/relay_operations.h"
#include "screen/exchange_window.h"
#include "screen/window_library.h"
#include "settings/relay_copies.h"
#include "settings/screens/write_and_verify.h"
#include "settings/write_check.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// The exchange window is the small window: screen rows 8 to 16, columns 12 to 67.
constexpr int WINDOW_ROW = 8, WINDOW_COLUMN = 12;

// A headless screen that notes, for each screen the kit presents, the tick it was presented at
// and the rows of the small window.
class TimedScreen : public kit::HeadlessBackend {
public:
    struct Shot {
        uint32_t tick;
        std::vector<std::string> rows;  // rows 0 to 8 of the small window, inside its frame
    };
    void present(const kit::Grid& g) override {
        kit::HeadlessBackend::present(g);
        Shot shot{os::clock().ticks(), {}};
        for (int r = 0; r < 9; ++r) {
            std::string row;
            for (int c = 0; c < 52; ++c) row += char(g.cells[WINDOW_ROW + r][WINDOW_COLUMN + 2 + c].ch);
            shot.rows.push_back(row);
        }
        shots.push_back(shot);
    }
    // The first shot whose window row `row` begins with `text`, or nullptr.
    const Shot* first_with(int row, const std::string& text) const {
        for (const Shot& s : shots)
            if (s.rows[size_t(row)].compare(0, text.size(), text) == 0) return &s;
        return nullptr;
    }
    std::vector<Shot> shots;
};

class ExchangeProgressScreen : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        os::set_clock(&clock);
        engine.port = &port;
        relay.engine = &engine;
        relay.access_level = ACCESS_FULL;
        relay.relay_number = 3;
        relay.port_number = 1;
        relay.device = "/dev/ttyUSB0";
        relay.line_speed = 9600;
        std::strcpy(relay.access_code, "1234");
    }
    void TearDown() override {
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        EXPECT_EQ(engine.observer, nullptr) << "an observer was left on the engine";
        os::set_clock(nullptr);
        install_catalogue(kvx_catalogue());
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    static std::string msg(int n) { return text::program_text(n); }
    // The error window as the terminal was shown it: its text (row 3) beginning with `text`, and
    // the reason under it; empty when no such window was shown.
    std::string error_shown(const std::string& text) const {
        const TimedScreen::Shot* s = screen.first_with(3, text);
        return s ? s->rows[3] + "|" + s->rows[4] : std::string();
    }
    // The bytes of group P's read payload, in the relay's form.
    static size_t p_payload_size() {
        GroupRecord& p = *find_group('P');
        size_t n = 0;
        for (size_t i = 0; i < p.item_count; ++i)
            if (mask_has(p.mask, i)) n += p.items[i].wire_size;
        return n;
    }

    TimedScreen screen;
    int windows_before = 0;
    std::unique_ptr<ChangeDir> cd;
    os::ManualClock clock;
    serial::ScriptPort port;
    LineEngine engine;
    RelayContext relay;
};

// A silent relay: the window says what is read, from which relay on which port, within 0.3 s of
// the frame going out; then it counts down the seconds left, and the failure names the line.
TEST_F(ExchangeProgressScreen, ASilentRelayShowsTheWindowWithinATenthsAndCountsDown) {
    GroupRecord& p = *find_group('P');
    screen.push_key(' ');  // for the failure; the exchange looks at it and leaves it
    EXPECT_EQ(transfer_group(relay, p, 'L'), 0);
    EXPECT_EQ(screen.keys_left(), 0u);

    std::string what = msg(770) + text::device_text(p.title);
    const TimedScreen::Shot* first = screen.first_with(EXCHANGE_WHAT_ROW, what);
    ASSERT_NE(first, nullptr) << "no exchange window";
    EXPECT_LE(first->tick, uint32_t(0.3 * os::TICKS_PER_SECOND)) << "shown later than 0.3 s";
    EXPECT_EQ(first->rows[EXCHANGE_WHERE_ROW].substr(0, 20), "from relay 3 on COM1");
    EXPECT_EQ(first->rows[EXCHANGE_HINT_ROW].substr(0, msg(793).size()), msg(793));

    // The countdown: from 10 s (180 ticks) down to 1, one second at a time, each within the ticks
    // it stands for.
    std::vector<int> seconds;
    for (const auto& s : screen.shots) {
        const std::string& row = s.rows[EXCHANGE_WAIT_ROW];
        if (row.compare(0, msg(791).size(), msg(791)) != 0) continue;
        int n = std::atoi(row.c_str() + msg(791).size());
        if (seconds.empty() || seconds.back() != n) {
            seconds.push_back(n);
            // n seconds left: the ticks still to wait are more than n - 1 seconds' worth.
            EXPECT_GT(double(BYTE_TRIES) - s.tick, (n - 1) * os::TICKS_PER_SECOND) << n;
            EXPECT_LE(double(BYTE_TRIES) - s.tick, n * os::TICKS_PER_SECOND) << n;
        }
    }
    ASSERT_FALSE(seconds.empty());
    EXPECT_EQ(seconds.front(), 10);
    EXPECT_EQ(seconds.back(), 1);
    EXPECT_EQ(seconds.size(), 10u);
    // Not before half a second of silence.
    const TimedScreen::Shot* countdown = screen.first_with(EXCHANGE_WAIT_ROW, msg(791));
    EXPECT_GE(countdown->tick, EXCHANGE_COUNTDOWN_AFTER_TICKS);

    // The failure: no reply, and the relay, port, device and speed under it.
    std::string failure = error_shown(msg(547));
    EXPECT_NE(failure.find("|Relay 3, COM1 = /dev/ttyUSB0, 9600 bit/s"), std::string::npos) << failure;
}

// An exchange that is over at once opens no window, and takes no key: a screen that polls the
// relay keeps the keys typed meanwhile.
TEST_F(ExchangeProgressScreen, AQuickExchangeShowsNothingAndLeavesTheKeys) {
    GroupRecord& p = *find_group('P');
    std::vector<uint8_t> data = {0x00, p.mask[0], p.mask[1], p.mask[2]};
    data.resize(4 + p_payload_size(), 0);
    port.reply(relay_frame(FRAME_LAST, 1, 'A', 'L', data, 14, 3));
    screen.push_key(kit::keys::ESC);
    EXPECT_EQ(transfer_group(relay, p, 'L'), 1);
    EXPECT_EQ(screen.first_with(EXCHANGE_HINT_ROW, msg(793)), nullptr);
    EXPECT_EQ(screen.keys_left(), 1u) << "the exchange took a key";
}

// A screen that reads again and again (the monitor) keeps its values in sight while the relay
// answers, however slowly; a relay silent for half a second gets the window all the same.
TEST_F(ExchangeProgressScreen, WhenSilentOnlyASlowAnswerOpensNoWindowButSilenceDoes) {
    GroupRecord& p = *find_group('P');
    std::vector<uint8_t> data = {0x00, p.mask[0], p.mask[1], p.mask[2]};
    data.resize(4 + p_payload_size(), 0);
    port.reply(relay_frame(FRAME_LAST, 1, 'A', 'L', data, 14, 3), 2);  // two bytes a tick
    TransferOptions options;
    options.progress_when_silent = true;
    EXPECT_EQ(transfer_group(relay, p, 'L', options), 1);
    EXPECT_GT(clock.now, 2 * EXCHANGE_SHOW_AFTER_TICKS);
    EXPECT_EQ(screen.first_with(EXCHANGE_HINT_ROW, msg(793)), nullptr);

    screen.push_key(' ');  // the failure's key
    uint32_t start = clock.now;
    EXPECT_EQ(transfer_group(relay, p, 'L', options), 0);
    const TimedScreen::Shot* shown = screen.first_with(EXCHANGE_HINT_ROW, msg(793));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tick - start, EXCHANGE_COUNTDOWN_AFTER_TICKS);
}

// A read spread over many frames, each arriving slowly: the window counts the frames with a bar
// of the bytes; Esc after the second frame ends the read before a third is asked for, the group
// keeps its values and the screen says nothing was changed.
TEST_F(ExchangeProgressScreen, EscStopsALongReadAtAFrameBoundary) {
    GroupRecord& p = *find_group('P');
    std::vector<uint8_t> before(p.storage, p.storage + p.size);
    const size_t payload = p_payload_size();
    const size_t per_frame = 4;
    size_t given = 0;
    uint8_t sequence = 0;
    port.responder = [&](serial::ScriptPort& s, const std::vector<uint8_t>&) {
        ++sequence;
        std::vector<uint8_t> data;
        if (sequence == 1) data = {0x00, p.mask[0], p.mask[1], p.mask[2]};
        size_t n = std::min(per_frame, payload - given);
        data.insert(data.end(), n, uint8_t(0x11));
        given += n;
        bool last = given == payload;
        // Two bytes a tick: each frame takes several ticks.
        s.arrive(relay_frame(last ? FRAME_LAST : FRAME_CONTINUE, sequence, 'A', 'L', data, 14, 3), 0, 2);
        // The user presses Esc while the second reply comes in.
        if (sequence == 2) screen.push_keys({kit::keys::ESC, ' '});  // and a key for the stop's message
    };
    EXPECT_EQ(transfer_group(relay, p, 'L'), 0);
    EXPECT_EQ(port.frames.size(), 2u) << "a frame went out after Esc";
    EXPECT_EQ(std::vector<uint8_t>(p.storage, p.storage + p.size), before);
    // The count of frames with the bar of the bytes read.
    std::string one = "  " + msg(778) + "1";
    bool counted = false;
    for (const auto& s : screen.shots)
        if (s.rows[EXCHANGE_BAR_ROW].find(one) != std::string::npos && s.rows[EXCHANGE_BAR_ROW][0] == '\xDB')
            counted = true;
    EXPECT_TRUE(counted) << "no bar and count after the first frame";
    EXPECT_NE(error_shown(msg(796)), "");
    // The user asked for the stop: its window is a notice, not an error.
    const TimedScreen::Shot* stop = screen.first_with(3, msg(796));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->rows[0].rfind(msg(1037).substr(1), 0), 0u) << stop->rows[0];  // " Notice ", from column 1
    EXPECT_EQ(screen.keys_left(), 0u);
}

// A write of many frames stopped with Esc: no frame goes out half, the frames sent stand and the
// screen says how many, and the group is read back and compared with what was sent.
TEST_F(ExchangeProgressScreen, EscStopsAMultiFrameWriteWhichIsThenReadBack) {
    GroupRecord p = *find_group('P');  // a copy that goes out in frames of 8 bytes
    p.first_chunk = 8;
    p.max_chunk = 8;
    static GroupRecord groups[2];
    groups[0] = p;
    groups[1] = {};
    CatalogueView view = kvx_catalogue();
    view.groups = groups;
    install_catalogue(view);
    GroupRecord& g = groups[0];
    apply_group_defaults(g, "KVX1201A");  // values that stand by their rules
    const size_t payload = p_payload_size();
    const unsigned frames_total = unsigned(1 + (payload - 8 + 7) / 8);
    ASSERT_GE(frames_total, 4u);

    std::vector<std::vector<uint8_t>> writes;
    unsigned write_frames = 0;
    port.responder = [&](serial::ScriptPort& s, const std::vector<uint8_t>& sent) {
        if (sent[frame_header::FAMILY] == 0) return;  // the access code broadcast has no answer
        if (sent[frame_header::SUBCODE] == 'E') {
            ++write_frames;
            writes.push_back(sent);
            s.arrive(relay_frame(FRAME_CONTINUE, sent[frame_header::SEQUENCE], 'A', 'E', {0x00}, 14, 3), 0, 2);
            // While the second is answered: Esc, then keys for the stop's message and the list of
            // what the read-back found.
            if (write_frames == 2) screen.push_keys({kit::keys::ESC, ' ', ' '});
            return;
        }
        // The read-back: the relay holds zeros.
        std::vector<uint8_t> data = {0x00, g.mask[0], g.mask[1], g.mask[2]};
        data.resize(4 + payload, 0);
        s.arrive(relay_frame(FRAME_LAST, 1, 'A', 'L', data, 14, 3));
    };
    RelayCopies copies;
    screen.push_key('S');  // yes to the write
    WriteOutcome outcome = write_and_verify(relay, g, copies);

    // Every frame that went out is whole, and none after the stop.
    EXPECT_EQ(write_frames, 2u);
    for (const auto& f : writes) EXPECT_EQ(f.size(), FRAME_HEADER + f[frame_header::LENGTH] + 1u);
    std::string stopped = error_shown(msg(794) + "2" + msg(779) + std::to_string(frames_total));
    EXPECT_NE(stopped.find("|" + msg(795)), std::string::npos) << stopped;
    // The read-back followed: one read frame after the write's, and its outcome is the line.
    ASSERT_FALSE(port.frames.empty());
    EXPECT_EQ(port.frames.back()[frame_header::SUBCODE], 'L');
    EXPECT_TRUE(outcome.read_back);
    EXPECT_FALSE(outcome.line.empty());
}

}  // namespace
