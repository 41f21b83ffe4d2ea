// The frame trace of a scripted line: every frame as it went, the engine's events, and the access
// code never in the clear.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "protocol/frame_trace.h"
#include "protocol/frames.h"
#include "support/paths.h"
#include "support/proto_frames.h"

using testing_support::Bytes;
using testing_support::concat;
using testing_support::relay_frame;

namespace {

std::string hex(const Bytes& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", bytes[i]);
        s += b;
    }
    return s;
}

// A trace line without its time: "TAG bytes note".
struct TraceLine {
    std::string time, rest;
};

class ProtoTrace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(trace.open(dir / "trace"));
        line.engine.trace = &trace;
        ProtocolRequest r{};
        r.unit = 1;
        r.family = 14;
        r.operation = 'A';
        r.subcode = 'L';
        r.data[0] = 'R';
        r.data[1] = 0xF8;
        r.data_length = 4;
        prepare_header(line.engine, r);
        ASSERT_EQ(data_frame(line.engine, r, FRAME_LAST, 0), 1);
        request = Bytes(line.engine.transmit_frame, line.engine.transmit_frame + line.engine.transmit_length);
        line.engine.reply_expected = true;
    }
    std::vector<TraceLine> lines() {
        trace.flush();
        std::vector<TraceLine> out;
        std::istringstream in(testing_support::read_file(dir / "trace"));
        for (std::string l; std::getline(in, l);) {
            size_t blank = l.find(' ');
            out.push_back({l.substr(0, blank), blank == std::string::npos ? "" : l.substr(blank + 1)});
        }
        return out;
    }
    std::vector<std::string> rests() {
        std::vector<std::string> r;
        for (auto& l : lines()) r.push_back(l.rest);
        return r;
    }

    testing_support::TempDir dir;
    FrameTrace trace;
    testing_support::ScriptedLine line;
    Bytes request;
    const Bytes reply = relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x00, 0x00, 0x01, 0x02}, 14, 1);
};

TEST_F(ProtoTrace, EveryFrameAndEventInTheSimulatorsLogForm) {
    Bytes bad_data = reply;
    bad_data.back() ^= 0xFF;
    Bytes bad_header = reply;
    bad_header[8] ^= 0x40;
    Bytes repeat = request;
    repeat[3] |= FLAG_REPEAT;
    repeat[7] = 0;
    repeat[8] = 0;
    for (size_t i = 0; i < 8; ++i) repeat[8] ^= repeat[i];
    repeat.resize(10);
    repeat[9] = 0;
    struct {
        const char* name;
        std::vector<Bytes> replies;  // one per frame sent
        uint16_t retry_limit;
        std::vector<std::string> expected;
    } cases[] = {
        {"a sound reply", {reply}, 1, {"TX " + hex(request), "RX " + hex(reply)}},
        {"silence", {}, 1, {"TX " + hex(request), "TIMEOUT"}},
        {"silence, waited for again", {}, 2, {"TX " + hex(request), "TIMEOUT", "RETRY wait 1/2", "TIMEOUT"}},
        {"a bad data check, asked again",
         {bad_data, reply},
         2,
         {"TX " + hex(request), "BAD " + hex(bad_data) + " data-check", "RETRY repeat 1/2", "TX " + hex(repeat),
          "RX " + hex(reply)}},
        {"a bad header check", {bad_header}, 1, {"TX " + hex(request), "BAD " + hex(Bytes(bad_header.begin(), bad_header.begin() + 9)) + " header-check"}},
        {"a reply that stops half-way",
         {Bytes(reply.begin(), reply.begin() + 11)},
         1,
         {"TX " + hex(request), "BAD " + hex(Bytes(reply.begin(), reply.begin() + 11)) + " incomplete"}},
        {"the request echoed", {concat(request, reply)}, 1, {"TX " + hex(request), "RX " + hex(request), "ECHO skipped", "RX " + hex(reply)}},
        {"noise before the reply", {concat({0x55, 0xAA, 0x00}, reply)}, 1, {"TX " + hex(request), "NOISE 55 AA 00", "RX " + hex(reply)}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(trace.open(dir / "trace"));  // afresh
        for (auto& r : c.replies) line.port.reply(r);
        line.engine.retry_limit = c.retry_limit;
        transact(line.engine);
        line.engine.transmit_length = uint16_t(request.size());
        std::copy(request.begin(), request.end(), line.engine.transmit_frame);
        EXPECT_EQ(rests(), c.expected);
        // Every line opens with the monotonic time in seconds and 6 decimals.
        for (auto& l : lines()) {
            size_t dot = l.time.find('.');
            ASSERT_NE(dot, std::string::npos) << l.time;
            EXPECT_EQ(l.time.size() - dot, 7u) << l.time;
            EXPECT_EQ(l.time.find_first_not_of("0123456789."), std::string::npos) << l.time;
        }
    }
}

// The access code's frame (the broadcast before a write, with the full-access word as its data)
// shows its header, and its data and their check only as "**", in either direction.
TEST_F(ProtoTrace, TheAccessCodeIsMasked) {
    ProtocolRequest z{};
    z.operation = 'O';
    z.subcode = 'Z';
    prepare_header(line.engine, z);
    const uint8_t code[4] = {0xD2, 0x04, 0x00, 0x00};
    std::copy(code, code + 4, line.engine.payload_buffer);
    line.engine.payload_offset = 0;
    ASSERT_EQ(data_frame(line.engine, z, FRAME_LAST, 4), 1);
    Bytes frame(line.engine.transmit_frame, line.engine.transmit_frame + line.engine.transmit_length);
    line.engine.reply_expected = false;
    ASSERT_EQ(transact(line.engine), 1);
    // The same frame coming back (a two-wire line) is masked too.
    trace.received(frame.data(), frame.size());
    trace.damaged(frame.data(), 11, "incomplete");
    std::string header = hex(Bytes(frame.begin(), frame.begin() + 9));
    EXPECT_EQ(rests(), (std::vector<std::string>{"TX " + header + " ** ** ** ** **", "RX " + header + " ** ** ** ** **",
                                                 "BAD " + header + " ** ** incomplete"}));
    EXPECT_EQ(testing_support::read_file(dir / "trace").find("D2 04"), std::string::npos);
}

// Lines are kept until the engine waits for the line or the trace is flushed or closed.
TEST_F(ProtoTrace, WrittenOutWhenTheEngineWaitsAndWhenClosed) {
    line.port.reply(reply, 4);  // the reply takes a few ticks to come: the engine waits
    ASSERT_EQ(transact(line.engine), 1);
    // The request went out before the wait for the reply; the reply is still gathered.
    std::string before = testing_support::read_file(dir / "trace");
    EXPECT_NE(before.find("TX " + hex(request)), std::string::npos);
    EXPECT_EQ(before.find("RX "), std::string::npos);
    trace.close();
    std::string after = testing_support::read_file(dir / "trace");
    EXPECT_NE(after.find("RX " + hex(reply)), std::string::npos);
    trace.sent(request.data(), request.size());  // closed: nothing more
    trace.flush();
    EXPECT_EQ(testing_support::read_file(dir / "trace"), after);
}

TEST(FrameTraceFile, ASymbolicLinkIsRefusedAndAFileReplaced) {
    testing_support::TempDir dir;
    testing_support::write_file(dir / "target", "keep");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    FrameTrace trace;
    std::string reason;
    EXPECT_FALSE(trace.open(dir / "link", &reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(testing_support::read_file(dir / "target"), "keep");
    EXPECT_FALSE(trace.open(dir.path(), &reason));
    EXPECT_FALSE(trace.open(dir / "no/such/dir", &reason));
    testing_support::write_file(dir / "old", "an old trace, longer than what follows\n");
    ASSERT_TRUE(trace.open(dir / "old"));
    trace.timeout();
    trace.close();
    std::string text = testing_support::read_file(dir / "old");
    EXPECT_EQ(text.substr(text.find(' ')), " TIMEOUT\n");
}

}  // namespace
