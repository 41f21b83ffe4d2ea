// The measurement monitor on the real link against the relay simulator, whose measurements
// drift from read to read: the screen follows them turn by turn.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "kit/headless.h"
#include "message_names.h"
#include "records/screens/measurement_monitor.h"
#include "support/paths.h"
#include "support/relay_line.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

constexpr int TURNS = 60;

// A headless screen that tells the test each time the monitor looks for a key between its
// reads: once before every read, and once on the way out (the looks of a read itself, made while
// its observer watches the engine, are not the turn's).
class PolledScreen : public kit::HeadlessBackend {
public:
    std::function<void(PolledScreen&)> on_poll;
    int polls = 0;
    const LineEngine* engine = nullptr;
    bool key_waiting() override {
        if (!engine || !engine->observer) {
            ++polls;
            if (on_poll) on_poll(*this);
        }
        return HeadlessBackend::key_waiting();
    }
};

class MonitorOnSimulator : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(suite.module());
        suite.write_config(TempSuite::default_config());
        kit::set_backend(&screen);
        text::load_catalogs('I');
        for (auto& band : dead_bands) band.shown = 0;
        sim = std::make_unique<SimProcess>(suite.suite() + "/COM1", std::vector<std::string>{"--relay", "1"});
        ASSERT_TRUE(sim->running());
        line.relay.relay_number = 1;
        line.relay.access_level = ACCESS_READ;
        ASSERT_EQ(line.open(), LinkOpenError::none);
        screen.engine = line.relay.engine;
    }
    void TearDown() override {
        line.close();
        sim.reset();
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
        for (auto& band : dead_bands) band.shown = 0;
        std::memset(group_r_storage, 0, sizeof group_r_storage);
        cd.reset();
    }
    std::string shown(int k) {
        int row, col;
        const char* label = text::device_text(device_msg::PHASE_A_CURRENT + k, &row, &col);
        int from = col + int(std::strlen(label)) + 1;
        std::string t = screen.text(row - 1, from, 79 - from);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }
    // What the group holds now, as the display prints a measurement ("%.2f").
    static std::string held(int k) {
        float v;
        std::memcpy(&v, find_group('R')->items[k].value, sizeof v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2f", double(v));
        return buf;
    }

    TempSuite suite;
    std::unique_ptr<ChangeDir> cd;
    PolledScreen screen;
    std::unique_ptr<SimProcess> sim;
    RelayLine line;
};

TEST_F(MonitorOnSimulator, DriftingMeasurementsChangeOnTheScreenTurnByTurn) {
    std::vector<std::vector<std::string>> turns;
    std::vector<std::vector<std::string>> held_values;
    screen.on_poll = [&](PolledScreen& s) {
        if (s.polls == 1 || s.polls > TURNS + 1) return;  // nothing drawn yet / on the way out
        std::vector<std::string> now, h;
        for (int k = 0; k < 5; ++k) {
            now.push_back(shown(k));
            h.push_back(held(k));
        }
        turns.push_back(now);
        held_values.push_back(h);
        if (s.polls == TURNS + 1) s.push_key('q');
    };
    measurement_monitor(line.relay, *find_group('R'), "KVX1*0*A", 'C');

    ASSERT_EQ(turns.size(), size_t(TURNS));
    EXPECT_EQ(screen.keys_left(), 0u);                 // the key that ended it was taken
    EXPECT_EQ(sim->received().size(), size_t(TURNS));  // one read a turn, no more
    // Every turn shows what that turn's read left in the group.
    EXPECT_EQ(turns, held_values);
    // The simulator's channels stay within their drift of the starting values: phase currents
    // 5.0, 4.9 and 5.1 A within 0.3 A, the angle 30 degrees within 3, the voltage 230 within 10.
    const double centre[5] = {5.0, 4.9, 5.1, 30.0, 230.0}, spread[5] = {0.3, 0.3, 0.3, 3.0, 10.0};
    std::set<std::string> distinct[5];
    int changed_turns = 0;
    for (size_t t = 0; t < turns.size(); ++t) {
        for (int k = 0; k < 5; ++k) {
            double v = std::stod(turns[t][size_t(k)]);
            EXPECT_NEAR(v, centre[k], spread[k] + 1e-6) << "turn " << t << " channel " << k;
            distinct[k].insert(turns[t][size_t(k)]);
        }
        if (t > 0 && turns[t] != turns[t - 1]) ++changed_turns;
    }
    // The angle's dead band (about 0.6 degrees) lets every drift step of a degree through; the
    // screen changes on many turns, not once.
    EXPECT_GE(distinct[3].size(), 3u);
    EXPECT_GE(changed_turns, TURNS / 4);
}

}  // namespace
