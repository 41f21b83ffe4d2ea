// The real link on a pseudo-terminal against the relay simulator: every group read, the
// settings groups written and read back, and every fault the simulator plays ending with its
// result code and the storage as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "link/relay_link.h"
#include "protocol/exchange_observer.h"
#include "protocol/frame_trace.h"
#include "protocol/operations.h"
#include "support/paths.h"
#include "support/relay_line.h"
#include "support/sim_process.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes storage_of(const GroupRecord& g) { return Bytes(g.storage, g.storage + g.size); }

class ProtocolOperationsAgainstTheSimulator : public ::testing::Test {
protected:
    void start(const std::vector<std::string>& args) {
        std::filesystem::create_directories(suite / "KVX");
        std::vector<std::string> all = {"--relay", "1", "--no-drift"};
        all.insert(all.end(), args.begin(), args.end());
        sim = std::make_unique<testing_support::SimProcess>(suite / "COM1", all);
        ASSERT_TRUE(sim->running()) << "telvara-sim did not start";
        here = std::make_unique<testing_support::ChangeDir>(suite / "KVX");
        ASSERT_EQ(line.open(), LinkOpenError::none);
    }
    void TearDown() override {
        line.close();
        here.reset();
        sim.reset();
    }
    ProtocolRequest request(GroupRecord& g, char subcode) {
        ProtocolRequest r{};
        r.unit = 1;
        r.family = DEVICE_FAMILY;
        r.operation = 'A';
        r.subcode = subcode;
        r.record = &g;
        request_prefix(g, r.data);
        return r;
    }
    // The request's result, checked to leave every group's storage as it was when it fails.
    uint16_t run(GroupRecord& g, char subcode) {
        std::vector<Bytes> before;
        for (const GroupRecord* x = catalogue().groups; x->code; ++x) before.push_back(storage_of(*x));
        ProtocolRequest r = request(g, subcode);
        int ok = run_request(*line.engine, r);
        if (!(ok == 1 && r.result == 0)) {
            size_t i = 0;
            for (const GroupRecord* x = catalogue().groups; x->code; ++x, ++i)
                EXPECT_EQ(storage_of(*x), before[i]) << "group " << x->code << " changed on result " << r.result;
        }
        return r.result;
    }
    void set_word(GroupRecord& g, int offset, uint16_t v) { std::memcpy(g.storage + offset, &v, 2); }
    void set_real(GroupRecord& g, int offset, float v) { std::memcpy(g.storage + offset, &v, 4); }
    void fill_p() {
        set_real(p, 0, 15.0f);
        set_word(p, 4, 12);
        set_word(p, 6, 250);
        set_real(p, 8, 0.5f);
        set_real(p, 12, 10.0f);
        set_word(p, 16, 4);
        for (int o : {18, 22, 26}) set_word(p, o, 100);
        for (int o : {20, 24}) set_word(p, o, 200);
        for (int o : {28, 30, 32, 34}) set_word(p, o, 64);
        for (int o : {36, 38}) set_word(p, o, 2);
    }

    testing_support::TempDir suite;
    std::unique_ptr<testing_support::SimProcess> sim;
    std::unique_ptr<testing_support::ChangeDir> here;
    testing_support::RelayLine line;
    GroupRecord& d = *find_group('D');
    GroupRecord& r = *find_group('R');
    GroupRecord& g = *find_group('G');
    GroupRecord& p = *find_group('P');
};

TEST_F(ProtocolOperationsAgainstTheSimulator, ReadsEveryGroupAndWritesTheSettingsBack) {
    start({});
    for (GroupRecord* x : {&d, &r, &g, &p}) EXPECT_EQ(run(*x, 'L'), 0) << x->code;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.storage), 3), "KVX") << "identification of group D";

    set_word(g, 0, 1);  // 60 Hz
    ASSERT_EQ(run(g, 'E'), 0);
    set_word(g, 0, 0);
    ASSERT_EQ(run(g, 'L'), 0);
    uint16_t index;
    std::memcpy(&index, g.storage, 2);
    EXPECT_EQ(index, 1);

    fill_p();
    Bytes written = storage_of(p);
    ASSERT_EQ(run(p, 'E'), 0);
    std::memset(p.storage, 0, 40);
    ASSERT_EQ(run(p, 'L'), 0);
    EXPECT_EQ(Bytes(p.storage, p.storage + 40), Bytes(written.begin(), written.begin() + 40));

    EXPECT_EQ(run(d, 'E'), RESULT_READ_ONLY);
    EXPECT_EQ(run(g, 'I'), 0);
    EXPECT_EQ(g.state, 'A');
}

TEST_F(ProtocolOperationsAgainstTheSimulator, ReadSpreadOverFrames) {
    start({"--split", "3"});
    Bytes before = storage_of(p);
    ASSERT_EQ(run(p, 'L'), 0);
    ASSERT_EQ(run(d, 'L'), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.storage), 3), "KVX");
}

struct FaultCase {
    const char* fault;
    char group;
    char subcode;
    uint16_t result;
};

class ProtocolOperationsFaults : public ProtocolOperationsAgainstTheSimulator,
                                 public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ProtocolOperationsFaults, EndsWithItsResult) {
    const FaultCase& c = GetParam();
    start({"--fault", c.fault});
    GroupRecord& x = *find_group(c.group);
    if (c.subcode == 'E') {
        if (c.group == 'P')
            fill_p();
        else
            set_word(g, 0, 0);
    } else {
        std::memset(x.storage, 0x33, x.size);
    }
    EXPECT_EQ(run(x, c.subcode), c.result) << c.fault;
}

INSTANTIATE_TEST_SUITE_P(Faults, ProtocolOperationsFaults,
                         ::testing::Values(FaultCase{"silence", 'R', 'L', 106}, FaultCase{"bad-header", 'R', 'L', 106},
                                           FaultCase{"bad-data", 'R', 'L', 108}, FaultCase{"echo", 'P', 'L', 0},
                                           FaultCase{"echo", 'G', 'E', 0}, FaultCase{"noise", 'D', 'L', 0},
                                           FaultCase{"class=0x20", 'R', 'L', 101},
                                           FaultCase{"class=0x60", 'R', 'L', 102},
                                           FaultCase{"class=0x40", 'R', 'L', 103},
                                           FaultCase{"class=0x30", 'R', 'L', 104}, FaultCase{"class=0x50", 'R', 'L', 0},
                                           FaultCase{"status=5", 'P', 'L', 5}, FaultCase{"status=7", 'G', 'E', 7},
                                           FaultCase{"confirm", 'G', 'E', 0}, FaultCase{"confirm", 'P', 'E', 0},
                                           FaultCase{"wrong-mask", 'P', 'E', 6}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name = info.param.fault;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_" + info.param.group + "_" + info.param.subcode;
                         });

TEST_F(ProtocolOperationsAgainstTheSimulator, ShortMaskKeepsTheMissingItemsAndNamesThem) {
    start({"--fault", "short-mask"});
    std::memset(p.storage, 0x33, p.size);
    ProtocolRequest req = request(p, 'L');
    ASSERT_EQ(run_request(*line.engine, req), 1);
    ASSERT_EQ(req.result, RESULT_INCOMPLETE);
    EXPECT_EQ(req.data[1], 0xCF);  // items 2 and 3 left out
    EXPECT_EQ(items_left_out(p, p.mask, req.data + 1), (std::vector<size_t>{2, 3}));
    EXPECT_EQ(Bytes(p.storage + 6, p.storage + 12), Bytes(6, 0x33));
    EXPECT_NE(Bytes(p.storage + 4, p.storage + 6), Bytes(2, 0x33));
    EXPECT_NE(Bytes(p.storage + 12, p.storage + 16), Bytes(4, 0x33));
}

// Asks to stop once `after` ticks have passed since the request went out (the operation tells its
// first frame as it sends it): on a slow line that falls in the middle of the relay's reply,
// which goes on arriving after the exchange has ended.
struct StopAfterTicks : ExchangeObserver {
    explicit StopAfterTicks(unsigned n) : after(n) {}
    void frame_done(const ExchangeStep&) override { sent = true; }
    void tick(int) override { ticks += sent ? 1 : 0; }
    bool stop_asked() override { return ticks >= after; }
    unsigned after, ticks = 0;
    bool sent = false;
};

// A relay on a 300 bit/s line, three exchanges stopped half-way through its replies (a read of
// "D", a write of "P", a read of "P"), then a new engine on the line as the next run of a program
// would have it: the rest of the old replies is waited out before the request, the read is
// answered by its own reply, and it holds what the interrupted write stored.
TEST_F(ProtocolOperationsAgainstTheSimulator, OnASlowLineInterruptedExchangesLeaveTheNextReadRight) {
    start({"--baud", "300"});
    fill_p();
    const Bytes written = storage_of(p);
    struct Step {
        GroupRecord* group;
        char subcode;
    } steps[] = {{&d, 'L'}, {&p, 'E'}, {&p, 'L'}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(1, s.group->code) + s.subcode);
        // The request takes about 9 ticks to reach the relay at 300 bit/s, the reply as long
        // again and more: 14 ticks fall inside it.
        StopAfterTicks stop(14);
        line.engine->observer = &stop;
        ProtocolRequest r = request(*s.group, s.subcode);
        run_request(*line.engine, r);
        line.engine->observer = nullptr;
        EXPECT_EQ(r.result, RESULT_STOPPED);
        EXPECT_TRUE(line.engine->unsettled);
    }
    std::memcpy(p.storage, written.data(), written.size());

    // The next run: the line opened again, and an engine that knows nothing of the stops.
    line.close();
    *line.engine = LineEngine{};
    ASSERT_EQ(line.open(), LinkOpenError::none);
    testing_support::TempDir dir;
    FrameTrace trace;
    ASSERT_TRUE(trace.open(dir / "line.trace"));
    line.engine->trace = &trace;
    std::memset(p.storage, 0x33, p.size);
    ProtocolRequest r = request(p, 'L');
    EXPECT_EQ(run_request(*line.engine, r), 1);
    EXPECT_EQ(r.result, RESULT_OK);
    line.engine->trace = nullptr;
    trace.close();
    // The items' values (the bytes after them belong to no item).
    EXPECT_EQ(Bytes(p.storage, p.storage + 40), Bytes(written.begin(), written.begin() + 40))
        << "the read holds what the interrupted write stored";
    std::string text = testing_support::read_file(dir / "line.trace");
    // What was left on the line was thrown away before the request went out, and the one reply
    // that came after it was the request's own: no damaged frame, no time-out, no other reply.
    size_t tx = text.find(" TX ");
    ASSERT_NE(tx, std::string::npos) << text;
    EXPECT_NE(text.rfind("NOISE", tx), std::string::npos) << text;
    for (const char* tag : {"BAD", "TIMEOUT", "STALE", "RETRY"})
        EXPECT_EQ(text.find(tag), std::string::npos) << tag << "\n" << text;
    EXPECT_NE(text.find(" RX 01 0E 01 03 01 41 4C", tx), std::string::npos) << text;
}

TEST_F(ProtocolOperationsAgainstTheSimulator, FaultOnlyOnTheNamedRequest) {
    start({"--fault", "status=4@2"});
    EXPECT_EQ(run(r, 'L'), 0);
    EXPECT_EQ(run(r, 'L'), 4);
    EXPECT_EQ(run(r, 'L'), 0);
}

// Two lines in one process, each with its own engine and relay: a read spread over frames on one
// line runs a whole exchange on the other between two of its frames, and writes alternate. Each
// relay keeps what its own line wrote, and neither engine's state disturbs the other's.
TEST_F(ProtocolOperationsAgainstTheSimulator, TwoEnginesOnTwoLinesRunInterleaved) {
    std::filesystem::create_directories(suite / "KVX");
    testing_support::SimProcess first(suite / "COM1", {"--relay", "1", "--no-drift", "--split", "3"});
    testing_support::SimProcess second(suite / "COM2", {"--relay", "2", "--no-drift"});
    ASSERT_TRUE(first.running() && second.running());
    here = std::make_unique<testing_support::ChangeDir>(suite / "KVX");
    testing_support::RelayLine one, two;
    ASSERT_EQ(one.open(1), LinkOpenError::none);
    ASSERT_EQ(two.open(2), LinkOpenError::none);

    auto exchange = [&](testing_support::RelayLine& l, uint16_t unit, GroupRecord& group, char subcode) {
        ProtocolRequest req = request(group, subcode);
        req.unit = unit;
        int ok = run_request(*l.engine, req);
        return ok == 1 ? req.result : uint16_t(0xFFFF);
    };
    auto frequency = [&] {
        uint16_t v;
        std::memcpy(&v, g.storage, 2);
        return v;
    };

    // Alternating writes: line one's relay at 60 Hz, line two's at 50 Hz.
    set_word(g, 0, 1);
    ASSERT_EQ(exchange(one, 1, g, 'E'), 0);
    set_word(g, 0, 0);
    ASSERT_EQ(exchange(two, 2, g, 'E'), 0);

    // A read of "P" on line one, spread over frames; between its frames, line two is read whole.
    int inner_runs = 0;
    uint16_t inner_result = 0xFFFF, inner_frequency = 0xFFFF;
    ProtocolRequest outer = request(p, 'L');
    outer.progress = [&](char, char, uint8_t) {
        if (inner_runs++ > 0) return;
        inner_result = exchange(two, 2, g, 'L');
        inner_frequency = frequency();
    };
    ASSERT_EQ(run_request(*one.engine, outer), 1);
    EXPECT_EQ(outer.result, 0);
    EXPECT_GE(inner_runs, 2) << "the read of line one came in one frame";
    EXPECT_EQ(inner_result, 0);
    EXPECT_EQ(inner_frequency, 0);

    // Each relay kept its own line's write.
    ASSERT_EQ(exchange(one, 1, g, 'L'), 0);
    EXPECT_EQ(frequency(), 1);
    ASSERT_EQ(exchange(two, 2, g, 'L'), 0);
    EXPECT_EQ(frequency(), 0);
    ASSERT_EQ(exchange(one, 1, g, 'L'), 0);
    EXPECT_EQ(frequency(), 1);

    // Both lines' logs hold only their own relay's frames.
    for (const auto& f : first.received()) EXPECT_EQ(f.bytes[2], 1);
    for (const auto& f : second.received()) EXPECT_EQ(f.bytes[2], 2);
}

}  // namespace
