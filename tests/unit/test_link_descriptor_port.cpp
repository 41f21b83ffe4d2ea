// The frame layer over a descriptor port: a reply is found whole however the descriptor hands its
// bytes over (in pieces, or in one read with the start of the next frame behind it), what came
// before the request is thrown away however much it was, and a silent line is waited out a tick
// at a time. On a paced line, a reply of another length than the one expected is read whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "link/descriptor_port.h"
#include "os/line_wait.h"
#include "os/ticks.h"
#include "protocol/frames.h"
#include "support/proto_frames.h"

using testing_support::Bytes;
using testing_support::concat;
using testing_support::relay_frame;

namespace {

// The request of every exchange here: a read of group R from relay 3.
bool prepare_group_read(LineEngine& engine) {
    ProtocolRequest request{};
    request.unit = 3;
    request.family = 14;
    request.operation = 'A';
    request.subcode = 'L';
    request.data[0] = 'R';
    request.data[1] = 0xF8;
    request.data_length = 4;
    prepare_header(engine, request);
    return data_frame(engine, request, FRAME_LAST, 0) == 1;
}

Bytes received_frame(const LineEngine& engine) {
    return Bytes(engine.received_frame, engine.received_frame + FRAME_HEADER + frame_length(engine.received_frame) + 1);
}

class DescriptorFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        for (int fd : ends) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        os::set_clock(&clock);
        // Each time the port is about to wait, the relay's side reads what was sent and puts the
        // next piece on the line.
        os::set_line_wait_work(
            [](void* t) {
                auto* test = static_cast<DescriptorFrames*>(t);
                ++test->waits;
                uint8_t buf[512];
                ssize_t n;
                while ((n = read(test->ends[1], buf, sizeof buf)) > 0)
                    test->sent.insert(test->sent.end(), buf, buf + n);
                if (test->pieces.empty()) return;
                const Bytes& piece = test->pieces.front();
                ASSERT_EQ(write(test->ends[1], piece.data(), piece.size()), ssize_t(piece.size()));
                test->pieces.pop_front();
            },
            this);
        port_owner = std::make_unique<serial::DescriptorPort>(ends[0], true);
        engine.port = port_owner.get();
        ASSERT_TRUE(prepare_group_read(engine));
        request_frame = Bytes(engine.transmit_frame, engine.transmit_frame + engine.transmit_length);
    }
    void TearDown() override {
        os::set_line_wait_work(nullptr, nullptr);
        port_owner.reset();
        os::set_clock(nullptr);
        close(ends[1]);
    }
    Bytes received() const { return received_frame(engine); }
    // `bytes` cut after each of `cuts` (offsets into it).
    static std::deque<Bytes> cut(const Bytes& bytes, std::vector<size_t> cuts) {
        std::deque<Bytes> out;
        size_t from = 0;
        cuts.push_back(bytes.size());
        for (size_t to : cuts) {
            out.emplace_back(bytes.begin() + long(from), bytes.begin() + long(to));
            from = to;
        }
        return out;
    }

    int ends[2] = {-1, -1};
    os::ManualClock clock;
    std::unique_ptr<serial::DescriptorPort> port_owner;
    LineEngine engine;
    Bytes request_frame, sent;
    std::deque<Bytes> pieces;
    int waits = 0;
    const Bytes reply = relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00}, 14, 3);
    const Bytes next = relay_frame(0x03, 2, 'A', 'L', {0x00, 0xF8, 0x07, 0x00}, 14, 3);
};

TEST_F(DescriptorFrames, AReplyIsFoundWholeHoweverTheDescriptorHandsItOver) {
    const size_t n = reply.size();
    struct {
        const char* name;
        std::vector<size_t> cuts;
    } cases[] = {
        {"in one read", {}},
        {"a byte a read",
         [&] {
             std::vector<size_t> v;
             for (size_t i = 1; i < n; ++i) v.push_back(i);
             return v;
         }()},
        {"header split, data split before its check", {4, 9, n - 1}},
        {"start byte alone", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        pieces = cut(reply, c.cuts);
        ASSERT_EQ(transact(engine), 1) << engine.link_error;
        EXPECT_EQ(received(), reply);
        EXPECT_EQ(sent, request_frame);
        EXPECT_TRUE(pieces.empty());
    }
}

TEST_F(DescriptorFrames, AFrameReadTogetherWithTheStartOfTheNextLeavesTheRestForTheNext) {
    // One read hands over the whole reply and five bytes of a second frame; the rest of it
    // comes later.
    pieces = {concat(reply, Bytes(next.begin(), next.begin() + 5)), Bytes(next.begin() + 5, next.end())};
    ASSERT_EQ(transact(engine), 1);
    EXPECT_EQ(received(), reply);
    ASSERT_EQ(receive_frame(engine), 1) << engine.link_error;
    EXPECT_EQ(received(), next);
    EXPECT_TRUE(pieces.empty());
}

TEST_F(DescriptorFrames, WhatCameBeforeTheRequestIsThrownAwayHoweverMuchItWas) {
    // An old complete reply, and more noise than the port's receive buffer holds several times.
    Bytes stale = next;
    stale.insert(stale.end(), 3 * serial::RECEIVE_BUFFER + 17, 0x55);
    ASSERT_EQ(write(ends[1], stale.data(), stale.size()), ssize_t(stale.size()));
    // ...and bytes already taken into the port's own buffer.
    ASSERT_EQ(write(ends[1], next.data(), next.size()), ssize_t(next.size()));
    EXPECT_TRUE(port_owner->byte_waiting());
    pieces = {reply};
    ASSERT_EQ(transact(engine), 1) << engine.link_error;
    EXPECT_EQ(received(), reply);
}

TEST_F(DescriptorFrames, ASilentLineIsWaitedOutATickAtATime) {
    engine.byte_tries = 5;
    EXPECT_EQ(transact(engine), 0);
    EXPECT_EQ(engine.link_error, LINK_TIMEOUT);
    EXPECT_EQ(sent, request_frame);
    // One wait per tick: the budget is counted in ticks and the port never spins between them.
    EXPECT_EQ(clock.now, 5u);
    EXPECT_EQ(waits, 5);
}

TEST_F(DescriptorFrames, AByteThatComesRightAfterAQuietTickIsTakenNotCalledAHangUp) {
    // A slow line (a character a second): a byte, a tick with nothing, then the next byte well
    // within two characters' time of the first, as the tail of a reply comes in at its pace.
    port_owner->set_line_speed(10);
    ASSERT_EQ(write(ends[1], "a", 1), 1);
    ASSERT_TRUE(port_owner->wait_byte_until_tick());
    EXPECT_EQ(port_owner->take_byte(), 'a');
    EXPECT_FALSE(port_owner->wait_byte_until_tick());
    ASSERT_EQ(write(ends[1], "b", 1), 1);
    // The wait that finds the byte there says so, and the byte is the next one taken: a line
    // that is still bringing bytes is never taken for a quiet one.
    EXPECT_TRUE(port_owner->wait_byte_until_tick());
    EXPECT_EQ(port_owner->take_byte(), 'b');
}

// A relay that brings its replies at the line's pace (19200 bit/s, a byte every 521 µs), after
// the request's own wire time, over a port that knows the pace: the port then sleeps for the
// whole reply it expects, the length of the last reply to the same request.
class PacedReplies : public ::testing::Test {
protected:
    static constexpr unsigned SPEED = 19200;
    static constexpr auto CHARACTER = std::chrono::nanoseconds(10'000'000'000 / SPEED);

    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        for (int fd : ends) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        port = std::make_unique<serial::DescriptorPort>(ends[0], true);
        port->set_line_speed(SPEED);
        engine.port = port.get();
        ASSERT_TRUE(prepare_group_read(engine));
        request_length = engine.transmit_length;
    }
    void TearDown() override {
        if (relay.joinable()) relay.join();
        port.reset();
        close(ends[1]);
    }
    // The relay's side answers the next request with `reply` (nothing: it stays silent).
    void answer_with(Bytes reply) {
        if (relay.joinable()) relay.join();
        relay = std::thread([this, reply = std::move(reply)] {
            uint8_t buf[FRAME_MAX];
            size_t got = 0;
            while (got < request_length) {
                pollfd p{ends[1], POLLIN, 0};
                if (poll(&p, 1, 5000) <= 0) return;
                ssize_t n = read(ends[1], buf, sizeof buf);
                if (n > 0) got += size_t(n);
            }
            auto due = std::chrono::steady_clock::now() + CHARACTER * request_length;
            for (uint8_t b : reply) {
                due += CHARACTER;
                std::this_thread::sleep_until(due);
                if (write(ends[1], &b, 1) != 1) return;
            }
        });
    }
    Bytes received() const { return received_frame(engine); }

    int ends[2] = {-1, -1};
    std::unique_ptr<serial::DescriptorPort> port;
    LineEngine engine;
    size_t request_length = 0;
    std::thread relay;
};

TEST_F(PacedReplies, AReplyLongerOrShorterThanTheLastToTheSameRequestIsReadWhole) {
    const Bytes usual = relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00}, 14, 3);
    struct {
        const char* name;
        Bytes reply;
    } cases[] = {
        {"the first reply", usual},
        {"the same length again", usual},
        {"longer",
         relay_frame(0x03, 1, 'A', 'L',
                     {0x00, 0xF8, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17},
                     14, 3)},
        {"shorter", relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x07}, 14, 3)},
        {"the usual length after a short one", usual},
    };
    size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each exchange is awaited as long as the reply before it was (the first: unknown).
        EXPECT_EQ(engine.answer_length, expected);
        answer_with(c.reply);
        ASSERT_EQ(transact(engine), 1) << engine.link_error;
        EXPECT_EQ(received(), c.reply);
        EXPECT_FALSE(port->byte_waiting());
        expected = c.reply.size();
    }
}

TEST_F(PacedReplies, ASilentRelayAfterAReplyIsATimeOutAndTheNextReplyIsStillRead) {
    const Bytes reply = relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00}, 14, 3);
    answer_with(reply);
    ASSERT_EQ(transact(engine), 1) << engine.link_error;
    engine.byte_tries = 3;
    answer_with({});
    EXPECT_EQ(transact(engine), 0);
    EXPECT_EQ(engine.link_error, LINK_TIMEOUT);
    // Half a reply, then silence: the frame is incomplete, not taken for the one expected.
    answer_with(Bytes(reply.begin(), reply.begin() + 12));
    EXPECT_EQ(transact(engine), 0);
    EXPECT_EQ(engine.link_error, LINK_TIMEOUT);
    answer_with(reply);
    ASSERT_EQ(transact(engine), 1) << engine.link_error;
    EXPECT_EQ(received(), reply);
}

}  // namespace
