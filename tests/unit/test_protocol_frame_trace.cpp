// The frame trace of a scripted line: every frame as it went, the engine's events, and the access
// code never in the clear.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include <algorithm>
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

class ProtocolFrameTrace : public ::testing::Test {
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

TEST_F(ProtocolFrameTrace, EveryFrameAndEventInTheSimulatorsLogForm) {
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
        {"a bad header check",
         {bad_header},
         1,
         {"TX " + hex(request), "BAD " + hex(Bytes(bad_header.begin(), bad_header.begin() + 9)) + " header-check"}},
        {"a reply that stops half-way",
         {Bytes(reply.begin(), reply.begin() + 11)},
         1,
         {"TX " + hex(request), "BAD " + hex(Bytes(reply.begin(), reply.begin() + 11)) + " incomplete"}},
        {"the request echoed",
         {concat(request, reply)},
         1,
         {"TX " + hex(request), "RX " + hex(request), "ECHO skipped", "RX " + hex(reply)}},
        {"noise before the reply",
         {concat({0x55, 0xAA, 0x00}, reply)},
         1,
         {"TX " + hex(request), "NOISE 55 AA 00", "RX " + hex(reply)}},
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
TEST_F(ProtocolFrameTrace, TheAccessCodeIsMasked) {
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

// Lines are gathered, not written one by one: the engine writes them out at a wait for the line
// once kilobytes are gathered (or the first is old), and the close writes out the rest.
TEST_F(ProtocolFrameTrace, GatheredAndWrittenOutAtAWaitAndWhenClosed) {
    auto exchange = [this] {
        line.port.reply(reply, 4);  // the reply takes a few ticks to come: the engine waits
        ASSERT_EQ(transact(line.engine), 1);
        line.engine.transmit_length = uint16_t(request.size());
        std::copy(request.begin(), request.end(), line.engine.transmit_frame);
    };
    ASSERT_NO_FATAL_FAILURE(exchange());
    EXPECT_EQ(testing_support::read_file(dir / "trace"), "") << "written out at once";
    size_t exchanges = 1;
    while (testing_support::read_file(dir / "trace").empty() && exchanges < 200) {
        ASSERT_NO_FATAL_FAILURE(exchange());
        ++exchanges;
    }
    std::string written = testing_support::read_file(dir / "trace");
    EXPECT_GE(written.size(), 4096u);
    EXPECT_LT(exchanges, 200u) << "never written out at a wait";
    trace.close();
    std::string all = testing_support::read_file(dir / "trace");
    EXPECT_EQ(all.compare(0, written.size(), written), 0);
    EXPECT_EQ(lines().size(), 2 * exchanges);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), long(2 * exchanges));
    trace.sent(request.data(), request.size());  // closed: nothing more
    trace.flush();
    EXPECT_EQ(testing_support::read_file(dir / "trace"), all);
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

// A trace that cannot be written keeps why, tells it once, and leaves what went out whole: a
// device that is always full, and a file that meets a size limit in the middle of a line.
TEST(FrameTraceFile, AFailedWriteIsKeptWithItsReasonAndWhatWentOutStaysWhole) {
    const uint8_t frame[] = {0x02, 0x01, 0x01, 0x0E, 0x00, 'A', 'L', 0x00, 0x04, 0x10, 0x20, 0x30, 0x40};
    {
        FrameTrace trace;
        ASSERT_TRUE(trace.open("/dev/full"));
        EXPECT_EQ(trace.failure(), "");
        EXPECT_FALSE(trace.take_failure_news());
        trace.sent(frame, sizeof frame);
        EXPECT_FALSE(trace.flush());
        EXPECT_FALSE(trace.is_open());
        EXPECT_EQ(trace.failure(), std::strerror(ENOSPC));
        EXPECT_TRUE(trace.take_failure_news());
        EXPECT_FALSE(trace.take_failure_news());  // told once
        trace.close();
        EXPECT_EQ(trace.failure(), std::strerror(ENOSPC));
        EXPECT_EQ(trace.path(), "/dev/full");
    }
    testing_support::TempDir dir;
    const std::string path = dir / "trace";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // 1000 bytes fall in the middle of a line: the write that crosses them is cut short.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        FrameTrace trace;
        if (!trace.open(path)) _exit(2);
        for (int i = 0; i < 200; ++i) trace.sent(frame, sizeof frame);
        trace.close();
        _exit(trace.failure() == std::strerror(EFBIG) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::string text = testing_support::read_file(path);
    ASSERT_GT(text.size(), 0u);
    EXPECT_LE(text.size(), 1000u);
    EXPECT_EQ(text.back(), '\n');
    std::istringstream in(text);
    const std::regex whole(R"([0-9]+\.[0-9]{6} TX 02 01 01 0E 00 41 4C 00 04 10 20 30 40)");
    for (std::string l; std::getline(in, l);) EXPECT_TRUE(std::regex_match(l, whole)) << l;
}

}  // namespace
