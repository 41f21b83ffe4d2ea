// The simulator's information records (--records) read by the program's engine over a real
// pseudo-terminal: forty events in five frames, fault reports copied as they come, the last trip,
// a clear, and a relay without records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "link/relay_link.h"
#include "protocol/operations.h"
#include "support/info_catalogue.h"
#include "support/paths.h"
#include "support/relay_line.h"
#include "support/sim_process.h"

using namespace testing_support;

namespace {

// Lets the program's protocol engine fetch and clear information records from a running simulator,
// then checks both the decoded storage and the frames the relay logged. A test calls start() once
// with its --records option, then run() for each request. That leaves the return value in ok, adds
// the reported sequence numbers to sequences and puts the records into the storage of the kind.
// The fixture is built anew for each test, so these start empty.
class SimInformation : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& args) {
        // The directory has to exist before ChangeDir enters it below. The terminal COM1 lies
        // beside it, one level above the working directory.
        std::filesystem::create_directories(suite / "KVX");
        std::vector<std::string> all = {"--relay", "1", "--no-drift"};
        all.insert(all.end(), args.begin(), args.end());
        sim = std::make_unique<SimProcess>(suite / "COM1", all);
        ASSERT_TRUE(sim->running()) << "telvara-sim did not start";
        here = std::make_unique<ChangeDir>(suite / "KVX");
        // Opened last, since the line needs the simulator's terminal to be there.
        ASSERT_EQ(line.open(), LinkOpenError::none);
    }
    void TearDown() override {
        // Undoes start() in reverse: the line is closed while the simulator still runs, and the
        // working directory is released before suite, destroyed later with the fixture, goes away.
        line.close();
        here.reset();
        sim.reset();
    }
    // Runs "I" with `subcode` on `kind`; the request as it ended.
    ProtocolRequest run(InfoRecord& kind, char subcode) {
        ProtocolRequest r{};
        r.unit = 1;
        r.family = DEVICE_FAMILY;
        r.operation = 'I';
        r.subcode = subcode;
        r.record = &kind;
        request_prefix(kind, r.data);
        // Numbers are appended and never cleared between runs, so a test that checks them must do
        // so before its next run().
        r.progress = [this](char, char, uint8_t sequence) { sequences.push_back(sequence); };
        ok = run_request(*line.engine, r);
        return r;
    }
    // The request frames the relay received for operation "I".
    size_t information_frames() const {
        size_t n = 0;
        for (const SimLogLine& l : sim->received())
            if (l.bytes.size() > 5 && l.bytes[5] == 'I') ++n;
        return n;
    }

    InfoCatalogue catalogue;
    TempDir suite;
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<ChangeDir> here;
    RelayLine line;
    std::vector<uint8_t> sequences;
    int ok = 0;
};

TEST_F(SimInformation, FortyEventsComeInFiveFramesAndLandInTheirPlaces) {
    start({"--records", "40"});
    ProtocolRequest r = run(events_kind(), 'L');
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.record_count, 40);
    EXPECT_EQ(sequences, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(information_frames(), 5u) << "the request and four continue frames";
    // Each field follows from the index, so a record in the wrong place shows up. Event 39 has
    // code 0x07, then 12 and 4, count 1039, angle 34, letters N and n, and 443 in its last two
    // bytes, low byte first.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* e = events_kind().storage + size_t(i) * EVENT_RECORD_SIZE;
        static const uint8_t CODES[] = {0x01, 0x02, 0x2A, 0x07};
        EXPECT_EQ(e[0], CODES[i % 4]);
        EXPECT_EQ(e[1], 1 + i % 28);
        EXPECT_EQ(e[2], 1 + i % 12);
        EXPECT_EQ(e[3], 26);
        float current;
        std::memcpy(&current, e + 8, 4);
        if (i % 5 == 4) {
            // Compared as bytes because this pattern is a NaN when read as a float, and a NaN is
            // equal to nothing, itself included.
            EXPECT_EQ(std::memcmp(e + 8, "\xFF\xFF\xFF\xFF", 4), 0);
        } else {
            EXPECT_FLOAT_EQ(current, 1.5f + 0.25f * float(i));
        }
        int32_t count;
        std::memcpy(&count, e + 12, 4);
        EXPECT_EQ(count, 1000 + i);
        int16_t angle;
        std::memcpy(&angle, e + 16, 2);
        EXPECT_EQ(angle, i - 5);
        EXPECT_EQ(e[19], 'A' + i % 26);
        EXPECT_EQ(e[20], 'a' + i % 26);
        EXPECT_EQ(e[21], 0xC0 + i % 16);
        EXPECT_EQ(e[22], 0) << "the unused slot is not sent and keeps its byte";
        EXPECT_EQ(e[29] | (e[30] << 8), i * 37 % 1000);
    }
}

TEST_F(SimInformation, FaultReportsAndTheLastTripAreCopiedAsTheyCome) {
    start({"--records", "25"});
    ProtocolRequest f = run(faults_kind(), 'L');
    ASSERT_EQ(ok, 1);
    ASSERT_EQ(f.result, 0);
    EXPECT_EQ(f.record_count, 25);
    // 25 reports make one full frame of 18 and a second with the remaining 7.
    EXPECT_EQ(sequences.size(), 2u) << "18 reports to a frame";
    const uint8_t* last = faults_kind().storage + 24 * FAULT_RECORD_SIZE;
    float peak;
    // The value starts at the odd offset 7, so it is copied out instead of being read through a
    // float pointer.
    std::memcpy(&peak, last + 7, 4);
    EXPECT_FLOAT_EQ(peak, 34.0f);
    EXPECT_EQ(last[11], 'R');
    EXPECT_EQ(last[12], 1);
    ProtocolRequest s = run(last_trip_kind(), 'L');
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.record_count, 1);
    EXPECT_EQ(std::memcmp(last_trip_kind().storage + 15, "KVXREC", 6), 0);
    // Eleven bytes take in the zero between the two names and the one after the second. A string
    // comparison would stop after ALPHA.
    EXPECT_EQ(std::memcmp(last_trip_kind().storage + 30, "ALPHA\0BETA", 11), 0);
}

TEST_F(SimInformation, ClearedEventsAreGoneAndReportsCannotBeCleared) {
    start({"--records", "3"});
    EXPECT_EQ(run(events_kind(), 'L').record_count, 3);
    ProtocolRequest clear = run(events_kind(), 'R');
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(clear.result, 0);
    EXPECT_EQ(clear.data[0], 0) << "the relay's status";
    ProtocolRequest again = run(events_kind(), 'L');
    EXPECT_EQ(again.result, 0);
    // An empty list is a success with no records, unlike the refusal of a relay without records,
    // which gives result 1.
    EXPECT_EQ(again.record_count, 0);
    // A kind that is not resettable is refused before anything is sent.
    size_t frames = information_frames();
    EXPECT_EQ(run(faults_kind(), 'R').result, 1);
    EXPECT_EQ(information_frames(), frames);
}

TEST_F(SimInformation, WithoutRecordsTheRelayRefusesEveryInformationRequest) {
    start({});
    ProtocolRequest r = run(events_kind(), 'L');
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.record_count, 0);
    // A refused request must leave the storage untouched, here the first event's bytes up to
    // offset 30.
    for (int i = 0; i < 31; ++i) EXPECT_EQ(events_kind().storage[i], 0);
}

}  // namespace
