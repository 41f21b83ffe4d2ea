// Frames and transactions on a scripted line: the receiver must find a valid reply however the
// bytes arrive, and give up within its budgets when none comes.
#include <gtest/gtest.h>

#include "protocol/frames.h"
#include "support/proto_frames.h"

using testing_support::Bytes;
using testing_support::concat;
using testing_support::relay_frame;

namespace {

class ProtocolFrames : public ::testing::Test {
protected:
    void SetUp() override {
        ProtocolRequest request{};
        request.unit = 3;
        request.family = 14;
        request.operation = 'A';
        request.subcode = 'L';
        request.data[0] = 'R';
        request.data[1] = 0xF8;
        request.data_length = 4;
        line.engine.payload_offset = 0;
        prepare_header(line.engine, request);
        ASSERT_EQ(data_frame(line.engine, request, FRAME_LAST, 0), 1);
        request_frame = Bytes(line.engine.transmit_frame, line.engine.transmit_frame + line.engine.transmit_length);
        line.engine.retry_limit = 1;
        line.engine.byte_tries = BYTE_TRIES;
        line.engine.reply_expected = true;
    }
    Bytes received() const {
        return Bytes(line.engine.received_frame, line.engine.received_frame + line.engine.received_frame[7] + 10);
    }

    testing_support::ScriptedLine line;
    Bytes request_frame;
    const Bytes reply = relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x00, 0x00, 0x01, 0x01, 0x02, 0x00}, 14, 3);
};

TEST_F(ProtocolFrames, ChecksAndEmptyData) {
    const uint8_t bytes[] = {0x01, 0x0E, 0x00, 0x03};
    EXPECT_EQ(xor_check(bytes, 4), 0x0C);
    EXPECT_EQ(xor_check(bytes, 0), 0);
    ProtocolRequest command{};
    command.operation = 'O';
    command.subcode = 'S';
    prepare_header(line.engine, command);
    ASSERT_EQ(data_frame(line.engine, command, FRAME_LAST, 0), 1);
    EXPECT_EQ(line.engine.transmit_length, 10);
    EXPECT_EQ(line.engine.transmit_frame[7], 0);
    EXPECT_EQ(line.engine.transmit_frame[9], 0);  // a frame with no data carries a data check 0
    EXPECT_EQ(xor_check(line.engine.transmit_frame, 9), 0);
}

TEST_F(ProtocolFrames, ReplyHoweverItArrives) {
    struct {
        const char* name;
        Bytes bytes;
        size_t chunk;
    } cases[] = {
        {"whole", reply, 0},
        {"halves", reply, (reply.size() + 1) / 2},
        {"byte at a time", reply, 1},
        {"junk before", concat({0x55, 0xAA, 0x00, 0xFF}, reply), 3},
        {"junk after", concat(reply, {0x01, 0x02, 0x03}), 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.port.reply(c.bytes, c.chunk);
        ASSERT_EQ(transact(line.engine), 1) << "link_error " << line.engine.link_error;
        EXPECT_EQ(received(), reply);
        EXPECT_EQ(line.port.frames.back(), request_frame);
    }
    EXPECT_EQ(line.port.frames.size(), 5u);  // each request went out once
}

TEST_F(ProtocolFrames, DamagedReplies) {
    Bytes bad_header = reply;
    bad_header[8] ^= 0x40;
    Bytes bad_data = reply;
    bad_data.back() ^= 0x01;

    line.port.reply(concat(bad_header, reply));
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_TIMEOUT);  // a wrong header check is taken as silence
    EXPECT_EQ(line.port.frames.size(), 1u);

    line.port.reply(bad_data);
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_BAD_DATA);
    ASSERT_EQ(line.port.frames.size(), 3u);
    // The repeat frame: the request's header flagged, no data, data check 0.
    Bytes repeat = request_frame;
    repeat.resize(10);
    repeat[3] |= FLAG_REPEAT;
    repeat[7] = 0;
    repeat[8] = xor_check(repeat.data(), 8);
    repeat[9] = 0;
    EXPECT_EQ(line.port.frames[2], repeat);
}

TEST_F(ProtocolFrames, ReceiverResynchronisesWithMoreTries) {
    // After a damaged header the receiver hunts for the next start byte, and takes the good
    // frame behind the damaged one on its next try.
    Bytes clean = relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0x00, 0x00, 0x22, 0x33}, 14, 3);
    Bytes bad_header = clean;
    bad_header[8] ^= 0x40;
    line.engine.retry_limit = 2;
    line.port.reply(concat(bad_header, clean));
    ASSERT_EQ(transact(line.engine), 1) << "link_error " << line.engine.link_error;
    EXPECT_EQ(received(), clean);

    // After a damaged data check the relay answers the repeat frame with the reply again.
    SetUp();
    line.engine.retry_limit = 2;
    Bytes bad_data = reply;
    bad_data[12] ^= 0x10;
    line.port.reply(bad_data);
    line.port.reply(reply);
    ASSERT_EQ(transact(line.engine), 1) << "link_error " << line.engine.link_error;
    EXPECT_EQ(received(), reply);
    EXPECT_EQ(line.port.frames.back()[3], request_frame[3] | FLAG_REPEAT);
}

TEST_F(ProtocolFrames, EchoIsSkippedWithoutCounting) {
    line.port.reply(concat(request_frame, reply), 5);
    ASSERT_EQ(transact(line.engine), 1);
    EXPECT_EQ(received(), reply);
    EXPECT_EQ(line.port.frames.size(), 1u);  // no repeat frame, nothing sent again

    // A line that only hands the request back is dead: bounded, not endless.
    Bytes echoes;
    for (int i = 0; i < 50; ++i) echoes = concat(echoes, request_frame);
    line.port.reply(echoes);
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_TIMEOUT);
}

TEST_F(ProtocolFrames, ErrorClasses) {
    struct {
        uint8_t kind;
        uint16_t error;  // 0: accepted
    } cases[] = {{0x03, 0}, {0x13, 0}, {0x53, 0}, {0x23, 1}, {0x63, 2}, {0x43, 3}, {0x33, 4}, {0x73, 4}};
    for (auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        line.port.reply(relay_frame(c.kind, 1, 'A', 'L', {0x00}, 14, 3));
        EXPECT_EQ(transact(line.engine), c.error == 0 ? 1 : 0);
        EXPECT_EQ(line.engine.link_error, c.error);
    }
}

TEST_F(ProtocolFrames, SilenceAndNoiseEndWithTimeOut) {
    uint32_t start = line.clock.now;
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_TIMEOUT);
    EXPECT_EQ(line.clock.now - start, BYTE_TRIES);  // the whole silence budget, then no more

    // The budget restarts for every byte: a reply whose bytes come 150 ticks apart is taken.
    line.port.reply({});
    for (size_t i = 0; i < reply.size(); ++i) line.port.arrive({reply[i]}, unsigned(1 + 150 * i));
    ASSERT_EQ(transact(line.engine), 1) << "link_error " << line.engine.link_error;
    EXPECT_EQ(received(), reply);

    // Silence inside a frame ends it.
    line.port.reply(Bytes(reply.begin(), reply.begin() + 5));
    start = line.clock.now;
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_TIMEOUT);
    EXPECT_EQ(line.clock.now - start, BYTE_TRIES);

    // Endless noise with no start byte, as fast as the line goes.
    line.port.noise = [](uint8_t& b) {
        b = 0x55;
        return true;
    };
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_TIMEOUT);

    // Noise trickling in a byte per tick: bounded by time.
    size_t given = 0;
    line.port.noise = [&](uint8_t& b) {
        if (given++ % 2) return false;  // every other ask finds nothing: a tick passes
        b = 0x55;
        return true;
    };
    start = line.clock.now;
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_TIMEOUT);
    EXPECT_LE(line.clock.now - start, uint32_t(BYTE_TRIES + 1));
}

TEST_F(ProtocolFrames, SequenceNumbersAndAnswers) {
    ProtocolRequest request{};
    request.family = 14;
    request.operation = 'A';
    request.subcode = 'E';
    request.data[0] = 'P';
    request.data_length = 1;
    for (int i = 0; i < 10; ++i) line.engine.payload_buffer[i] = uint8_t(0xA0 + i);
    line.engine.payload_offset = 0;
    prepare_header(line.engine, request);
    ASSERT_EQ(data_frame(line.engine, request, FRAME_FIRST, 4), 1);
    EXPECT_EQ(line.engine.transmit_frame[4], 1);
    EXPECT_EQ(Bytes(line.engine.transmit_frame + 9, line.engine.transmit_frame + 15),
              (Bytes{'P', 0xA0, 0xA1, 0xA2, 0xA3, 'P' ^ 0xA0 ^ 0xA1 ^ 0xA2 ^ 0xA3}));
    ASSERT_EQ(data_frame(line.engine, request, FRAME_NEXT, 4), 1);
    EXPECT_EQ(line.engine.transmit_frame[4], 2);
    EXPECT_EQ(line.engine.transmit_frame[10], 0xA4);  // the payload offset moved on
    EXPECT_EQ(line.engine.payload_offset, 8);

    // A continue frame carries the number of the reply it answers and repeats the data.
    Bytes r = relay_frame(0x02, 7, 'A', 'E', {0x00, 0x11, 0x22});
    std::copy(r.begin(), r.end(), line.engine.received_frame);
    continue_frame(line.engine);
    EXPECT_EQ(line.engine.transmit_frame[3], FRAME_CONTINUE);
    EXPECT_EQ(line.engine.transmit_frame[4], 7);
    EXPECT_EQ(line.engine.transmit_frame[10], 0xA4);
    EXPECT_EQ(xor_check(line.engine.transmit_frame, 9), 0);

    // A confirmation echo: the reply's data with the code in place of the status.
    uint8_t kind_before = line.engine.transmit_frame[3];
    confirm_frame(line.engine);
    EXPECT_EQ(line.engine.transmit_frame[3], kind_before | FLAG_CONFIRM);
    EXPECT_EQ(line.engine.transmit_frame[4], 7);
    EXPECT_EQ(line.engine.transmit_length, 13);
    EXPECT_EQ(Bytes(line.engine.transmit_frame + 9, line.engine.transmit_frame + 13),
              (Bytes{'P', 0x11, 0x22, 'P' ^ 0x11 ^ 0x22}));
    EXPECT_EQ(xor_check(line.engine.transmit_frame, 9), 0);

    // Sequence numbers wrap after 255.
    line.engine.transmit_frame[4] = 255;
    line.engine.payload_offset = 0;
    ASSERT_EQ(data_frame(line.engine, request, FRAME_NEXT, 0), 1);
    EXPECT_EQ(line.engine.transmit_frame[4], 0);
}

TEST_F(ProtocolFrames, FrameThatCannotBeBuiltIsRefused) {
    ProtocolRequest request{};
    request.operation = 'A';
    request.data_length = 10;
    prepare_header(line.engine, request);
    line.engine.payload_offset = 0;
    EXPECT_EQ(data_frame(line.engine, request, FRAME_LAST, 246), 0);  // 256 data bytes
    EXPECT_EQ(line.engine.link_error, LINK_OVERFLOW);
    EXPECT_EQ(data_frame(line.engine, request, FRAME_LAST, 245), 1);
    line.engine.payload_offset = PAYLOAD_BUFFER - 2;
    EXPECT_EQ(data_frame(line.engine, request, FRAME_LAST, 3), 0);  // beyond the payload buffer
}

TEST_F(ProtocolFrames, NoPortIsNamedNeverATimeOut) {
    line.engine.port = nullptr;
    EXPECT_EQ(transact(line.engine), 0);
    EXPECT_EQ(line.engine.link_error, LINK_NO_PORT);
    line.engine.reply_expected = false;
    EXPECT_EQ(transact(line.engine), 1);
    line.engine.port = &line.port;
}

}  // namespace
