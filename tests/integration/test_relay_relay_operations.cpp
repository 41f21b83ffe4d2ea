// Relay operations on the real link, against the relay simulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <thread>

#include "catalogue/records.h"
#include "kit/headless.h"
#include "link/relay_link.h"
#include "message_names.h"
#include "os/ticks.h"
#include "relay/relay_operations.h"
#include "support/paths.h"
#include "support/relay_line.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

class RelayOperations : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(suite.module());
        suite.write_config(TempSuite::default_config());
        kit::set_backend(&screen);
        text::load_catalogs('E');
        sim = std::make_unique<SimProcess>(suite.suite() + "/COM1",
                                           std::vector<std::string>{"--relay", "1", "--no-drift"});
        ASSERT_TRUE(sim->running());
        line.relay.relay_number = 1;
        line.relay.access_level = ACCESS_FULL;
        std::strcpy(line.relay.access_code, TempSuite::default_config().full_word);
        ASSERT_EQ(line.open(), LinkOpenError::none);
        screen.on_key = [this](kit::HeadlessBackend& s) { shown.push_back(s.text(11, 14, 52)); };
    }
    void TearDown() override {
        line.close();
        sim.reset();
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
        cd.reset();
    }
    // The frames the relay has received once the line has been quiet a moment.
    std::vector<SimLogLine> received() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return sim->received();
    }
    bool shown_text(int message) {
        std::string t = text::program_text(message);
        for (const auto& s : shown)
            if (s.compare(0, t.size(), t) == 0) return true;
        return false;
    }
    TempSuite suite;
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    std::unique_ptr<SimProcess> sim;
    std::vector<std::string> shown;
    RelayLine line;
};

TEST_F(RelayOperations, AWriteWithoutFullAccessSendsNothingNotEvenTheAccessCode) {
    line.relay.access_level = ACCESS_READ;
    screen.push_key(' ');
    EXPECT_EQ(transfer_group(line.relay, *find_group('P'), 'E'), 0);
    EXPECT_TRUE(shown_text(503));
    EXPECT_TRUE(received().empty());
}

TEST_F(RelayOperations, AWriteAnsweredNoSendsNothing) {
    screen.push_key('n');
    EXPECT_EQ(transfer_group(line.relay, *find_group('P'), 'E'), 0);
    EXPECT_TRUE(shown.empty() || !shown_text(503));
    EXPECT_TRUE(received().empty());
}

// A value that does not stand (here not even a number) is named before anything happens: no
// question, no access code, no frame, and the storage as it was.
TEST_F(RelayOperations, AnUnsendableValueIsNamedAndNothingGoesOnTheLine) {
    GroupRecord& p = *find_group('P');
    ASSERT_EQ(transfer_group(line.relay, p, 'L'), 1);
    float impossible = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(p.storage, &impossible, 4);
    std::vector<uint8_t> before(p.storage, p.storage + p.size);
    size_t frames_before = received().size();
    std::vector<std::string> screens;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        std::string all;
        for (int r = 0; r < 25; ++r) all += s.text(r) + "\n";
        screens.push_back(all);
    };
    screen.push_key(' ');
    EXPECT_EQ(transfer_group(line.relay, p, 'E'), 0);
    ASSERT_EQ(screens.size(), 1u);  // the list of values not written only: no yes/no question came first
    EXPECT_NE(screens[0].find(text::program_text(msg::VALUES_DO_NOT_STAND)), std::string::npos) << screens[0];
    std::string label = text::device_text(p.items[0].label);
    EXPECT_NE(screens[0].find(label.substr(0, 10)), std::string::npos) << screens[0];
    EXPECT_EQ(received().size(), frames_before);
    EXPECT_EQ(std::vector<uint8_t>(p.storage, p.storage + p.size), before);
}

TEST_F(RelayOperations, AWriteBroadcastsTheAccessCodeThenWaitsBeforeTheFrames) {
    GroupRecord& p = *find_group('P');
    ASSERT_EQ(transfer_group(line.relay, p, 'L'), 1);
    float pickup = 7.5f;
    std::memcpy(p.storage, &pickup, 4);
    screen.push_key('S');
    ASSERT_EQ(transfer_group(line.relay, p, 'E'), 1);
    auto rx = received();
    ASSERT_EQ(rx.size(), 3u);  // the read, the broadcast, the write
    const auto& z = rx[1].bytes;
    ASSERT_GE(z.size(), 14u);
    EXPECT_EQ(z[1], 0);  // family 0
    EXPECT_EQ(z[2], 0);  // relay 0
    EXPECT_EQ(z[5], 'O');
    EXPECT_EQ(z[6], 'Z');
    EXPECT_EQ(z[7], 4);
    EXPECT_EQ(std::vector<unsigned char>(z.begin() + 9, z.begin() + 13),
              (std::vector<unsigned char>{0xD2, 0x04, 0, 0}));
    EXPECT_EQ(rx[2].bytes[5], 'A');
    EXPECT_EQ(rx[2].bytes[6], 'E');
    // Fifteen tick boundaries passed between the broadcast and the write: more than 14 whole tick
    // periods (the first boundary may come at once), and no needless wait beyond.
    double gap = rx[2].time - rx[1].time;
    EXPECT_GT(gap, 14 / os::TICKS_PER_SECOND);
    EXPECT_LT(gap, 20 / os::TICKS_PER_SECOND);
    // Read back: the relay holds the new value (sent in half steps, read back in tenths).
    std::memset(p.storage, 0, 4);
    ASSERT_EQ(transfer_group(line.relay, p, 'L'), 1);
    float back;
    std::memcpy(&back, p.storage, 4);
    EXPECT_FLOAT_EQ(back, 7.5f);
}

TEST_F(RelayOperations, AFailedReadShowsItsMessageAndKeepsTheValues) {
    sim.reset();
    sim = std::make_unique<SimProcess>(suite.suite() + "/COM1.b",
                                       std::vector<std::string>{"--relay", "1", "--fault", "status=5"});
    line.close();
    unlink((suite.suite() + "/COM1").c_str());
    ASSERT_EQ(symlink((suite.suite() + "/COM1.b").c_str(), (suite.suite() + "/COM1").c_str()), 0);
    ASSERT_EQ(line.open(), LinkOpenError::none);
    GroupRecord& r = *find_group('R');
    std::vector<uint8_t> before(r.storage, r.storage + r.size);
    screen.push_key(' ');
    EXPECT_EQ(transfer_group(line.relay, r, 'L'), 0);
    EXPECT_TRUE(shown_text(556));
    EXPECT_EQ(std::vector<uint8_t>(r.storage, r.storage + r.size), before);
}

}  // namespace
