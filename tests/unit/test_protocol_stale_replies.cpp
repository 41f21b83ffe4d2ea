// What an earlier, interrupted exchange leaves on the line is never the answer to a new request,
// and does not make the new exchange fail: the engine waits for a quiet line before a request when
// the line may still carry such bytes, and skips a frame that does not answer what was asked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "catalogue/records.h"
#include "protocol/frame_trace.h"
#include "protocol/frames.h"
#include "protocol/operations.h"
#include "support/proto_frames.h"

using testing_support::Bytes;
using testing_support::concat;
using testing_support::relay_frame;

namespace {

constexpr uint8_t UNIT = 1;

ProtocolRequest read_request(GroupRecord& g) {
    ProtocolRequest r{};
    r.unit = UNIT;
    r.family = DEVICE_FAMILY;
    r.operation = 'A';
    r.subcode = 'L';
    r.record = &g;
    request_prefix(g, r.data);
    return r;
}

uint16_t word_at(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

class StaleReplies : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(g.storage, 0x5A, g.size);
        std::memset(d.storage, 0, d.size);
    }
    // The relay's answer to a read of "G": 60 Hz.
    const Bytes g_reply = relay_frame(FRAME_LAST, 1, 'A', 'L', {0x00, 0x80, 0x00, 0x00, 0x3C, 0x00}, 14, UNIT);
    // What an interrupted read of "D" (a mask of items "G" does not ask for) left on the line.
    Bytes d_reply() const {
        Bytes data = {0x00, 0xFF, 0xF0, 0x00};
        data.resize(4 + 24 + 11 * 2, 0x01);  // start bytes inside, as a stale tail may have
        return relay_frame(FRAME_LAST, 1, 'A', 'L', data, 14, UNIT);
    }
    testing_support::ScriptedLine line;
    GroupRecord& g = *find_group('G');
    GroupRecord& d = *find_group('D');
};

// The tail of an old reply still arriving when the request is due: the request waits until the
// line has been quiet, so that the tail cannot break the reply.
TEST_F(StaleReplies, ATailStillArrivingIsWaitedOutBeforeTheRequest) {
    Bytes whole = d_reply();
    Bytes tail(whole.begin() + 20, whole.end());
    line.port.arrive(tail, 0, 2);  // two bytes a tick
    uint32_t tail_end = line.clock.now + uint32_t(tail.size() / 2);
    uint32_t sent_at = 0;
    line.port.responder = [&](serial::ScriptPort& s, const Bytes&) {
        sent_at = line.clock.now;
        s.arrive(g_reply);
    };
    ProtocolRequest r = read_request(g);
    ASSERT_EQ(run_request(line.engine, r), 1);
    EXPECT_EQ(r.result, RESULT_OK);
    EXPECT_EQ(word_at(g.storage), 1);  // 60 Hz
    EXPECT_GE(sent_at, tail_end + QUIET_TICKS - 1) << "the request went out while the tail arrived";
    EXPECT_FALSE(line.engine.unsettled);
}

// A reply of another request that comes after the request went out (the relay answering an
// earlier one first) is skipped; the request's own reply is taken.
TEST_F(StaleReplies, AReplyToAnotherRequestIsSkippedAndTheOwnReplyTaken) {
    FrameTrace trace;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    trace.attach(fds[1], true);
    line.engine.trace = &trace;
    struct {
        const char* name;
        Bytes stale;
    } cases[] = {
        {"a read of another group", d_reply()},
        {"a write's reply", relay_frame(FRAME_LAST, 1, 'A', 'E', {0x00, 0x80, 0x00, 0x00}, 14, UNIT)},
        {"another relay's reply", relay_frame(FRAME_LAST, 1, 'A', 'L', {0x00, 0x80, 0x00, 0x00, 0x32, 0x00}, 14, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(g.storage, 0x5A, g.size);
        line.port.frames.clear();
        line.port.responder = [&](serial::ScriptPort& s, const Bytes&) { s.arrive(concat(c.stale, g_reply), 1); };
        ProtocolRequest r = read_request(g);
        ASSERT_EQ(run_request(line.engine, r), 1);
        EXPECT_EQ(r.result, RESULT_OK);
        EXPECT_EQ(word_at(g.storage), 1);
        EXPECT_EQ(line.port.frames.size(), 1u) << "nothing sent again";
        // The next request waits for a quiet line: the relay may answer more old requests.
        EXPECT_TRUE(line.engine.unsettled);
    }
    line.engine.trace = nullptr;
    trace.close();
    char buf[4096];
    ssize_t n = read(fds[0], buf, sizeof buf);
    close(fds[0]);
    std::string text(buf, size_t(std::max<ssize_t>(n, 0)));
    EXPECT_NE(text.find("STALE skipped"), std::string::npos) << text;
}

// A relay that answers after the exchange gave up: its late reply is still coming in when the
// next request is due. The next exchange waits it out and succeeds.
TEST_F(StaleReplies, TheExchangeAfterOneThatFailedSucceeds) {
    int request = 0;
    line.port.responder = [&](serial::ScriptPort& s, const Bytes&) {
        if (++request == 1)
            s.arrive(d_reply(), BYTE_TRIES + 1, 4);  // after the time-out, and slow
        else
            s.arrive(g_reply, 30);  // the relay busy with the old reply first
    };
    ProtocolRequest first = read_request(d);
    run_request(line.engine, first);
    EXPECT_GT(first.result, RESULT_LINK);
    EXPECT_TRUE(line.engine.unsettled);

    ProtocolRequest next = read_request(g);
    ASSERT_EQ(run_request(line.engine, next), 1);
    EXPECT_EQ(next.result, RESULT_OK);
    EXPECT_EQ(word_at(g.storage), 1);
}

// A quiet line costs nothing: the request goes out at once.
TEST_F(StaleReplies, AQuietLineIsNotWaitedFor) {
    uint32_t start = line.clock.now, sent_at = 0;
    line.port.responder = [&](serial::ScriptPort& s, const Bytes&) {
        sent_at = line.clock.now;
        s.arrive(g_reply);
    };
    ProtocolRequest r = read_request(g);
    ASSERT_EQ(run_request(line.engine, r), 1);
    EXPECT_EQ(sent_at, start);
}

}  // namespace
