// Operations of the protocol engine against a scripted relay: what goes on the line, what lands
// in the storage, and that every failure leaves the storage as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "config/config.h"
#include "protocol/operations.h"
#include "support/proto_frames.h"

using testing_support::Bytes;
using testing_support::relay_frame;

namespace {

// A copy of a group's storage, taken before a request to show afterwards that nothing in it moved.
Bytes storage_of(const GroupRecord& g) { return Bytes(g.storage, g.storage + g.size); }
// Storage is plain bytes, so values are copied out: a cast pointer could break the alignment and
// aliasing rules.
uint16_t word_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
float real_at(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Builds a request for one group. The engine also answers in it: after a run data[0] holds the
// relay's status and the bytes behind it the reply's mask, so the tests build a new one before
// each run of a group. It keeps a pointer to g, which must outlive it.
ProtocolRequest group_request(GroupRecord& g, char subcode, uint16_t unit = 0) {
    ProtocolRequest r{};
    r.unit = unit;
    r.family = DEVICE_FAMILY;
    r.operation = 'A';
    r.subcode = subcode;
    r.record = &g;
    request_prefix(g, r.data);
    return r;
}

class ProtocolOperations : public ::testing::Test {
protected:
    // The catalogue and the dead bands are global, so what one test leaves there would reach the
    // next. Every group is filled with 0x5A, which makes bytes that a read did not touch easy to
    // tell; the list ends at the entry with code 0.
    void SetUp() override {
        for (auto& b : dead_bands) b.shown = 0;
        for (const GroupRecord* g = kvx_catalogue().groups; g->code; ++g) std::memset(g->storage, 0x5A, g->size);
    }
    testing_support::ScriptedLine line;
    GroupRecord& d = *find_group('D');
    GroupRecord& r = *find_group('R');
    GroupRecord& g = *find_group('G');
    GroupRecord& p = *find_group('P');
};

TEST_F(ProtocolOperations, ReadOfRByteForByte) {
    // The words travel low byte first: 0x90 0x01 is 0x0190, which is 400. The mask 0xF8 sets five
    // bits, one for each word.
    Bytes payload = {0x90, 0x01, 0xC8, 0x00, 0x00, 0x00, 0xD2, 0x02, 0x2C, 0x01};  // 400, 200, 0, 722, 300
    Bytes data = {0x00, 0xF8, 0x00, 0x00};
    data.insert(data.end(), payload.begin(), payload.end());
    line.port.reply(relay_frame(0x03, 1, 'A', 'L', data));
    ProtocolRequest req = group_request(r, 'L');
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    ASSERT_EQ(line.port.frames.size(), 1u);
    // The ninth byte is the XOR of the eight before it, 0x04, and the last is the XOR of the data:
    // 0x52 ^ 0xF8 = 0xAA.
    EXPECT_EQ(line.port.frames[0],
              (Bytes{0x01, 0x0E, 0x00, 0x03, 0x01, 0x41, 0x4C, 0x04, 0x04, 0x52, 0xF8, 0x00, 0x00, 0xAA}));
    EXPECT_EQ(req.data_length, 4);
    EXPECT_EQ(req.data[0], 0);
    // 400 becomes 10.0 and 200 becomes 5.0, so these two are divided by 40. The fourth word is
    // halved, 722 to 361, and the fifth is taken as it is.
    EXPECT_EQ(real_at(r.storage + 0), 10.0f);
    EXPECT_EQ(real_at(r.storage + 4), 5.0f);
    EXPECT_EQ(real_at(r.storage + 8), 0.0f);
    EXPECT_EQ(real_at(r.storage + 12), INVALID_MEASURE);  // 361 degrees is out of range
    EXPECT_EQ(real_at(r.storage + 16), 300.0f);
    EXPECT_EQ(r.storage[20], 0x5A);  // the unused slot's dummy is not touched
}

TEST_F(ProtocolOperations, WriteOf60HzByteForByte) {
    // The storage holds the index of a choice and not the frequency: index 1 goes out as 0x3C
    // 0x00, which is 60.
    uint16_t sixty = 1;
    std::memcpy(g.storage, &sixty, 2);
    line.port.reply(relay_frame(0x03, 1, 'A', 'E', {0x00, 0x80, 0x00, 0x00}));
    ProtocolRequest req = group_request(g, 'E');
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    ASSERT_EQ(line.port.frames.size(), 1u);
    // Behind the code and the mask 0x80 0x00 0x00 comes the one item the mask names. The data
    // check is 0x47 ^ 0x80 ^ 0x3C = 0xFB.
    EXPECT_EQ(line.port.frames[0],
              (Bytes{0x01, 0x0E, 0x00, 0x03, 0x01, 0x41, 0x45, 0x06, 0x0F, 0x47, 0x80, 0x00, 0x00, 0x3C, 0x00, 0xFB}));
}

TEST_F(ProtocolOperations, ReplyMaskLackingItemsChangesOnlyThosePresentAndSaysWhichItLeftOut) {
    // Items 2 and 3 missing.
    Bytes data = {0x00, 0xCF, 0xFF, 0x80};
    // The mask counts items from the top bit: 0xCF is 1100 1111, which lacks items 2 and 3. That
    // leaves 15 of 17 items, with the values 10 to 24 in order.
    for (int i = 0; i < 15; ++i) {  // items 0, 1, 4, 5, ..., 16 in order, 2 bytes each
        data.push_back(uint8_t(10 + i));
        data.push_back(0);
    }
    line.port.reply(relay_frame(0x03, 1, 'A', 'L', data));
    Bytes before = storage_of(p);
    ProtocolRequest req = group_request(p, 'L');
    EXPECT_EQ(run_request(line.engine, req), 1);
    // The items it carried are taken, but it is no complete read.
    ASSERT_EQ(req.result, RESULT_INCOMPLETE);
    // The reply's mask sits behind the status in req.data, and the items left out are those in the
    // group's mask but not in this one.
    EXPECT_EQ(items_left_out(p, p.mask, req.data + 1), (std::vector<size_t>{2, 3}));
    EXPECT_EQ(req.data[1], 0xCF);
    EXPECT_EQ(real_at(p.storage + 0), float(10 * 0.1));  // item 0 through tenths_from_wire
    EXPECT_EQ(word_at(p.storage + 4), 11);               // item 1 copied
    EXPECT_EQ(Bytes(p.storage + 6, p.storage + 12), Bytes(before.begin() + 6, before.begin() + 12));  // 2, 3 kept
    // A missing item takes up no payload, so item 4 gets the third value, 12, and becomes 1.2.
    EXPECT_EQ(real_at(p.storage + 12), float(12 * 0.1));  // item 4 takes the next payload bytes
    // The item's value, 13, is refused but its two bytes are still used up, or item 6 would not
    // get 14.
    EXPECT_EQ(word_at(p.storage + 16), 0x5A5A);           // item 5: bit number 13 is above 7: kept
    EXPECT_EQ(word_at(p.storage + 18), 14);               // item 6
    EXPECT_EQ(word_at(p.storage + 40), 0x5A5A);           // the dummy word is untouched
}

TEST_F(ProtocolOperations, FailedOrRefusedReadsLeaveStorage) {
    // The return value tells whether the exchange worked, the result what came of it. A relay that
    // refuses gives 1 and its own status; a failed link gives 0 and the link error plus 100, so
    // error class 1 is 101.
    struct {
        const char* name;
        Bytes reply;
        uint16_t result;
        int returned;
    } cases[] = {
        {"status 5", relay_frame(0x03, 1, 'A', 'L', {0x05}), 5, 1},
        {"status 5 with data", relay_frame(0x03, 1, 'A', 'L', {0x05, 0xF8, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 5, 1},
        {"silence", {}, 106, 0},
        {"error class", relay_frame(0x23, 1, 'A', 'L', {0x00}), 101, 0},
        {"payload shorter than the mask", relay_frame(0x03, 1, 'A', 'L', {0x00, 0xF8, 0, 0, 1, 2, 3, 4}), 108, 0},
        {"no status byte", relay_frame(0x03, 1, 'A', 'L', {}), 108, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.port.reply(c.reply);
        Bytes before = storage_of(r);
        // A read can change the dead bands besides the storage, so they are compared too.
        DeadBand bands[MEASURE_CHANNELS];
        std::memcpy(bands, dead_bands, sizeof bands);
        ProtocolRequest req = group_request(r, 'L');
        EXPECT_EQ(run_request(line.engine, req), c.returned);
        EXPECT_EQ(req.result, c.result);
        EXPECT_EQ(storage_of(r), before);
        EXPECT_EQ(std::memcmp(bands, dead_bands, sizeof bands), 0);
    }
}

TEST_F(ProtocolOperations, WritesRefusedLocallySendNothing) {
    // Index 2 names no choice of this item, so the value cannot be turned into wire form.
    uint16_t bad_index = 2;
    std::memcpy(g.storage, &bad_index, 2);
    struct {
        GroupRecord* group;
        uint16_t result;
    } cases[] = {{&d, 4}, {&r, 4}, {&g, RESULT_BAD_VALUE}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.group->code);
        ProtocolRequest req = group_request(*c.group, 'E');
        EXPECT_EQ(run_request(line.engine, req), 0);
        EXPECT_EQ(req.result, c.result);
    }
    // Nothing at all was sent: the refusal comes before the first frame, so the relay never sees
    // part of a write.
    EXPECT_TRUE(line.port.sent.empty());
}

TEST_F(ProtocolOperations, WriteOutcomes) {
    // Index 0 is a valid choice, so the write does go out and the reply alone decides the result.
    std::memset(g.storage, 0, 2);
    // A status other than 0 wins over everything else. With status 0, a reply of up to four bytes
    // must repeat the mask that was sent, or the result is 6; a longer one is judged by its status
    // alone, even with a mask of zeros.
    struct {
        const char* name;
        Bytes reply;
        uint16_t result;
    } cases[] = {
        {"mask confirmed", relay_frame(0x03, 1, 'A', 'E', {0x00, 0x80, 0x00, 0x00}), 0},
        {"another mask", relay_frame(0x03, 1, 'A', 'E', {0x00, 0x80, 0x00, 0x01}), 6},
        {"refused", relay_frame(0x03, 1, 'A', 'E', {0x05, 0x80, 0x00, 0x00}), 5},
        {"refused, status only", relay_frame(0x03, 1, 'A', 'E', {0x05}), 5},
        {"too short to confirm", relay_frame(0x03, 1, 'A', 'E', {0x00, 0x80}), 6},
        {"longer reply: its status", relay_frame(0x03, 1, 'A', 'E', {0x00, 0x00, 0x00, 0x00, 0x00}), 0},
        {"silence", {}, 106},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.port.reply(c.reply);
        ProtocolRequest req = group_request(g, 'E');
        run_request(line.engine, req);
        EXPECT_EQ(req.result, c.result);
    }
}

TEST_F(ProtocolOperations, ConfirmationEcho) {
    std::memset(g.storage, 0, 2);
    // Kind 0x0B is 0x03 with the bit 0x08 added, by which the relay asks for its data back. The
    // outcome is then settled by the second reply, whose status is enough without a mask.
    line.port.reply(relay_frame(0x0B, 1, 'A', 'E', {0x00, 0x80, 0x00, 0x00, 0x42}));
    line.port.reply(relay_frame(0x03, 1, 'A', 'E', {0x00}));
    ProtocolRequest req = group_request(g, 'E');
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    ASSERT_EQ(line.port.frames.size(), 2u);
    // The echo: the reply's data with the group's code in place of the status.
    Bytes echo = relay_frame(0x0B, 1, 'A', 'E', {'G', 0x80, 0x00, 0x00, 0x42});
    EXPECT_EQ(line.port.frames[1], echo);

    line.port.reply(relay_frame(0x0B, 1, 'A', 'E', {0x00, 0x80, 0x00, 0x00}));
    // The first reply's status 0 does not count as success: the refusal that follows the echo is
    // what the caller gets.
    line.port.reply(relay_frame(0x03, 1, 'A', 'E', {0x03}));
    req = group_request(g, 'E');
    run_request(line.engine, req);
    EXPECT_EQ(req.result, 3);
    EXPECT_EQ(req.data[0], 3);
}

// A group of 12 words and a relay that answers as the test says, for multi-frame exchanges.
class ProtocolMultiFrame : public ProtocolOperations {
protected:
    // Twelve words of 2 bytes fill the 24 bytes of block, and the mask 0xFF 0xF0 has a bit for
    // each. With the code the prefix is 3 bytes; a write sends 6 payload bytes first and up to 10
    // in each later frame.
    void SetUp() override {
        ProtocolOperations::SetUp();
        for (int i = 0; i < 12; ++i)
            items[i] = {KIND_WORD, 1, 1, 2, block + 2 * i, nullptr, nullptr, nullptr, 0, int16_t(i), 0, 0};
        groups[0] = {'*', 1, 'W', 0, 0, 1, 1, 1, {0xFF, 0xF0}, 12, items, 24, block, 6, 10};
        // The empty record ends the list, as searches stop at code 0.
        groups[1] = {};
        // The installed catalogue points into this fixture, so the earlier one must be kept and
        // put back before the fixture is gone.
        saved = catalogue();
        install_catalogue({groups, info, commands});
        std::memset(block, 0, sizeof block);
    }
    void TearDown() override { install_catalogue(saved); }
    // The callback carries no context, so the calls go to a static list. It outlives a test, and a
    // test that checks it has to clear it first.
    static void note(char op, char sub, uint8_t seq) { calls.push_back({op, sub, seq}); }

    struct Call {
        char op, sub;
        uint8_t seq;
        bool operator==(const Call&) const = default;
    };
    static inline std::vector<Call> calls;
    alignas(4) uint8_t block[24];
    ItemDescriptor items[12];
    GroupRecord groups[2];
    InfoRecord info[1] = {{}};
    CommandRecord commands[1] = {{}};
    CatalogueView saved;
};

TEST_F(ProtocolMultiFrame, ThreeFrameRead) {
    // Kinds 0x00 and 0x01 both mean that more follows; only 0x03 ends the reply.
    const uint8_t kinds[] = {0x00, 0x01, 0x03};
    line.port.responder = [&](serial::ScriptPort& port, const Bytes& frame) {
        // The frame being answered is already in port.frames, hence the minus 1.
        size_t k = port.frames.size() - 1;  // reply number k answers frame k
        Bytes data = {0x00, 0xFF, 0xF0};
        for (int i = 0; i < 8; ++i) data.push_back(uint8_t(8 * k + i + 1));
        if (k < 3) port.arrive(relay_frame(kinds[k], uint8_t(k + 1), 'A', 'L', data));
        (void)frame;
    };
    calls.clear();
    ProtocolRequest req = group_request(groups[0], 'L');
    req.progress = note;
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    ASSERT_EQ(line.port.frames.size(), 3u);
    EXPECT_EQ(line.port.frames[0][3], FRAME_LAST);
    EXPECT_EQ(line.port.frames[0][4], 1);
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(line.port.frames[k][3], FRAME_CONTINUE);
        EXPECT_EQ(line.port.frames[k][4], k);  // the number of the reply it answers
        // A continue frame repeats the data of the first request, code and mask, and only its kind
        // and number differ.
        EXPECT_EQ(Bytes(line.port.frames[k].begin() + 9, line.port.frames[k].end()),
                  Bytes(line.port.frames[0].begin() + 9, line.port.frames[0].end()));
    }
    // The payload bytes run from 1 to 24 over the three replies, so word 0 is 0x0201 and word 4,
    // the first from the second reply, is 0x0A09. The repeated status and mask of each reply must
    // not end up among them.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(word_at(block + 2 * i), (2 * i + 1) | ((2 * i + 2) << 8)) << i;
    EXPECT_EQ(calls, (std::vector<Call>{{'A', 'L', 1}, {'A', 'L', 2}, {'A', 'L', 3}}));
}

TEST_F(ProtocolMultiFrame, ThreeFrameWrite) {
    for (int i = 0; i < 24; ++i) block[i] = uint8_t(i + 1);
    line.port.responder = [&](serial::ScriptPort& port, const Bytes& frame) {
        uint8_t seq = frame[4];
        if (frame[3] == FRAME_LAST)
            port.arrive(relay_frame(0x03, seq, 'A', 'E', {0x00, 0xFF, 0xF0}));
        else
            port.arrive(relay_frame(0x02, seq, 'A', 'E', {0x00}));
    };
    calls.clear();
    ProtocolRequest req = group_request(groups[0], 'E');
    req.progress = note;
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    ASSERT_EQ(line.port.frames.size(), 3u);
    // 6 + 10 + 8 = 24 bytes. Each frame repeats the 3-byte prefix, so the lengths on the line are
    // 9, 13 and 11.
    struct {
        uint8_t kind, seq, first, count;
    } expect[] = {{FRAME_FIRST, 1, 1, 6}, {FRAME_NEXT, 2, 7, 10}, {FRAME_LAST, 3, 17, 8}};
    for (int k = 0; k < 3; ++k) {
        const Bytes& f = line.port.frames[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(f[3], expect[k].kind);
        EXPECT_EQ(f[4], expect[k].seq);
        ASSERT_EQ(f[7], 3 + expect[k].count);
        EXPECT_EQ(Bytes(f.begin() + 9, f.begin() + 12), (Bytes{'W', 0xFF, 0xF0}));
        for (int i = 0; i < expect[k].count; ++i) EXPECT_EQ(f[12 + i], expect[k].first + i);
    }
    // Progress is told after the frames that have a successor, so a write of three frames reports
    // two.
    EXPECT_EQ(calls, (std::vector<Call>{{'A', 'E', 1}, {'A', 'E', 2}}));
}

TEST_F(ProtocolMultiFrame, WriteCutShortIsNotSuccess) {
    // The relay answers the first frame as if it were the last: the rest never went out.
    line.port.reply(relay_frame(0x03, 1, 'A', 'E', {0x00, 0xFF, 0xF0}));
    ProtocolRequest req = group_request(groups[0], 'E');
    run_request(line.engine, req);
    // Status and mask are both right, yet only 6 of the 24 bytes went out, so this must not pass
    // for a finished write.
    EXPECT_EQ(req.result, RESULT_MASK_MISMATCH);
}

TEST_F(ProtocolMultiFrame, OversizeReplyIsALinkFailure) {
    // A relay that never sends its last frame: the reply buffer is not overrun.
    line.port.responder = [&](serial::ScriptPort& port, const Bytes& frame) {
        // 255 data bytes are the most a frame can carry; without the status and the 2-byte mask,
        // 252 of them are payload.
        Bytes data(255, 0x11);
        data[0] = 0;
        data[1] = 0xFF;
        data[2] = 0xF0;
        port.arrive(relay_frame(0x01, frame[4] + 1, 'A', 'L', data));
    };
    ProtocolRequest req = group_request(groups[0], 'L');
    EXPECT_EQ(run_request(line.engine, req), 0);
    EXPECT_EQ(req.result, RESULT_LINK + LINK_OVERFLOW);
    // The storage is filled only once the whole reply is in, so the zeros from SetUp are still
    // there.
    EXPECT_EQ(Bytes(block, block + 24), Bytes(24, 0));
    // REPLY_BUFFER / 252 replies fit whole, and the next one is turned down. Each reply answered
    // one frame, which gives the 1 added.
    EXPECT_EQ(line.port.frames.size(), REPLY_BUFFER / 252 + 1);
}

TEST_F(ProtocolMultiFrame, EndlessEmptyFramesEnd) {
    // Frames that never say "last" and carry nothing beyond the prefix never fill the buffer.
    line.port.responder = [&](serial::ScriptPort& port, const Bytes& frame) {
        port.arrive(relay_frame(0x01, frame[4] + 1, 'A', 'L', {0x00, 0xFF, 0xF0}));
    };
    ProtocolRequest req = group_request(groups[0], 'L');
    EXPECT_EQ(run_request(line.engine, req), 0);
    EXPECT_EQ(req.result, RESULT_LINK + LINK_OVERFLOW);
    // The buffer's size cannot stop this exchange, so the number of empty frames is limited on its
    // own.
    EXPECT_EQ(line.port.frames.size(), MAX_EMPTY_REPLY_FRAMES);
}

TEST_F(ProtocolMultiFrame, ALongReadOfSmallFramesIsTakenWhole) {
    // 400 frames of two payload bytes: far more frames than a sequence byte counts, far less
    // than the reply buffer holds. Every byte must arrive in the storage, in order.
    static uint8_t text[800];
    std::memset(text, 0, sizeof text);
    ItemDescriptor long_text = {KIND_TEXT, 1, 800, 800, text, nullptr, nullptr, nullptr, 0, 0, 0, 0};
    // The installed catalogue points at these arrays, so changing them in place is enough and
    // TearDown still restores everything.
    items[0] = long_text;
    // A mask of one byte makes the prefix of each reply 2 bytes long instead of 3.
    groups[0] = {'*', 1, 'W', 0, 0, 0, 0, 1, {0x80}, 1, items, 800, text, 6, 10};
    line.port.responder = [&](serial::ScriptPort& port, const Bytes& frame) {
        size_t k = port.frames.size() - 1;
        // Each frame carries its own number, low byte first, so one lost, repeated or swapped
        // shows up: frame 256 must leave 0 and 1 at text[512].
        Bytes data = {0x00, 0x80, uint8_t(k), uint8_t(k >> 8)};
        if (k < 400) port.arrive(relay_frame(k == 399 ? 0x03 : 0x01, uint8_t(frame[4] + 1), 'A', 'L', data));
    };
    ProtocolRequest req = group_request(groups[0], 'L');
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, RESULT_OK);
    EXPECT_EQ(line.port.frames.size(), 400u);
    for (size_t k = 0; k < 400; ++k) {
        ASSERT_EQ(text[2 * k], uint8_t(k)) << "frame " << k;
        ASSERT_EQ(text[2 * k + 1], uint8_t(k >> 8)) << "frame " << k;
    }
}

TEST_F(ProtocolMultiFrame, OversizeWriteIsRefusedBeforeSending) {
    groups[0].max_chunk = 250;    // 3 prefix bytes + 250 fit, but the first chunk of 6 ...
    groups[0].first_chunk = 253;  // ... made 256 data bytes would not
    static uint8_t big[600];
    ItemDescriptor wide = {KIND_TEXT, 1, 600, 600, big, nullptr, nullptr, nullptr, 0, 0, 0, 0};
    items[0] = wide;
    ProtocolRequest req = group_request(groups[0], 'E');
    // The length of a frame's data is a single byte, at most 255, and 3 + 253 is 256. Even the
    // first frame cannot be built, so nothing may go out.
    EXPECT_EQ(run_request(line.engine, req), 0);
    EXPECT_EQ(req.result, RESULT_LINK + LINK_OVERFLOW);
    EXPECT_TRUE(line.port.sent.empty());
}

TEST_F(ProtocolOperations, StateQueryAndActivation) {
    // The status comes first and the state letter third; the byte between them does not reach the
    // group's state.
    line.port.reply(relay_frame(0x03, 1, 'A', 'I', {0x00, 0x01, 'R'}));
    ProtocolRequest req = group_request(g, 'I');
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    EXPECT_EQ(g.state, 'R');
    // A state query sends only the group's code, although group_request put the mask into the
    // request as well.
    EXPECT_EQ(line.port.frames[0], relay_frame(0x03, 1, 'A', 'I', {'G'}));  // code alone

    line.port.reply(relay_frame(0x03, 1, 'A', 'I', {0x02}));
    req = group_request(g, 'I');
    run_request(line.engine, req);
    EXPECT_EQ(req.result, 2);
    EXPECT_EQ(g.state, 'R');

    line.port.reply(relay_frame(0x03, 1, 'A', 'I', {0x00, 0x01}));  // no state letter
    req = group_request(g, 'I');
    run_request(line.engine, req);
    // Status 0 without a letter is a malformed reply and not a refusal, so it is reported as a
    // link fault and the last known state stays.
    EXPECT_EQ(req.result, RESULT_LINK + LINK_BAD_DATA);
    EXPECT_EQ(g.state, 'R');
    // SetUp does not reset the state, so it is put back by hand for the tests that follow.
    g.state = 'A';

    // Activation: the relay's status goes to data byte 0 and the request still succeeds.
    line.port.reply(relay_frame(0x0B, 1, 'A', 'A', {0x04, 0x09}));
    line.port.reply(relay_frame(0x03, 1, 'A', 'A', {0x07}));
    // The first reply's status 4 only goes with the request for an echo. The 7 of the second reply
    // is handed over in data[0], while the result stays 0.
    req = group_request(p, 'A');
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    EXPECT_EQ(req.data[0], 7);
    EXPECT_EQ(line.port.frames.back(), relay_frame(0x0B, 1, 'A', 'A', {'P', 0x09}));
}

TEST_F(ProtocolOperations, Dispatch) {
    struct {
        char op, sub;
        uint16_t result;
    } cases[] = {{'X', 'L', 1}, {'A', 'Q', 3}, {'I', 'E', 3}};
    InfoRecord info{};
    for (auto& c : cases) {
        ProtocolRequest req = group_request(p, c.sub);
        req.operation = c.op;
        // What record points to depends on the operation, so an 'I' request must be given an
        // InfoRecord and not the group.
        if (c.op == 'I') req.record = &info;
        EXPECT_EQ(run_request(line.engine, req), 0);
        EXPECT_EQ(req.result, c.result);
    }
    ProtocolRequest reset{};
    reset.operation = 'I';
    reset.subcode = 'R';
    reset.record = &info;  // resettable 0
    EXPECT_EQ(run_request(line.engine, reset), 0);
    EXPECT_EQ(reset.result, 1);
    EXPECT_TRUE(line.port.sent.empty());
}

TEST_F(ProtocolOperations, InformationReadStoresAtMostMaxRecords) {
    // Room for three records of 4 bytes and 4 bytes behind them, whose 0xEE shows any write past
    // the end.
    alignas(4) static uint8_t records[4 * 3 + 4];
    std::memset(records, 0xEE, sizeof records);
    InfoItemDescriptor items[2] = {{1, 1, 3, 1, 2, nullptr, nullptr, nullptr},
                                   {2, 1, 3, 1, 2, nullptr, nullptr, nullptr}};
    for (uint16_t cor : {0, 1}) {
        SCOPED_TRACE(cor);
        InfoRecord info = {'*', 1, 'E', 2, cor, 0, {0xC0}, 2, items, 4, records, 3, 1, nullptr, nullptr};
        Bytes data = {0x00, 0xC0};
        // Five records are sent where three fit: the first 12 bytes are stored, the other 8
        // dropped, and the count tells what was stored.
        for (int i = 0; i < 5 * 4; ++i) data.push_back(uint8_t(i));  // five records
        line.port.reply(relay_frame(0x03, 1, 'I', 'L', data));
        ProtocolRequest req{};
        req.family = 14;
        req.operation = 'I';
        req.subcode = 'L';
        req.record = &info;
        request_prefix(info, req.data);
        EXPECT_EQ(run_request(line.engine, req), 1);
        EXPECT_EQ(req.result, 0);
        EXPECT_EQ(req.record_count, 3);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(records[i], i);
        for (int i = 12; i < 16; ++i) EXPECT_EQ(records[i], 0xEE);  // beyond max_records
    }
}

TEST_F(ProtocolOperations, AccessCodeBroadcastDoesNotWait) {
    char full_word[8] = "1234";
    // A copy, so that setting the payload leaves the shared command as it was.
    CommandRecord command = access_code_command;
    command.payload = reinterpret_cast<const uint8_t*>(full_word);
    ProtocolRequest req{};
    req.operation = 'O';
    req.subcode = 'Z';
    req.record = &command;
    uint32_t start = line.clock.now;
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
    // The scripted clock moves only while the engine waits, so the same time means that no reply
    // was waited for.
    EXPECT_EQ(line.clock.now, start);  // nothing awaited
    ASSERT_EQ(line.port.frames.size(), 1u);
    // The four digits go out as one 32-bit number, low byte first: 1234 is 0x04D2. Family and unit
    // are left at 0.
    EXPECT_EQ(line.port.frames[0], relay_frame(0x03, 1, 'O', 'Z', {0xD2, 0x04, 0x00, 0x00}, 0, 0));
}

TEST_F(ProtocolOperations, ConfirmedCommandRefused) {
    const uint8_t payload[2] = {0x10, 0x20};
    // The 1 in the fifth place is confirm, which makes the relay's status count.
    CommandRecord cmd = {'*', 1, 'T', 0, 1, 0, nullptr, 2, payload};
    line.port.reply(relay_frame(0x03, 1, 'O', 'T', {0x02}, 14, 9));
    ProtocolRequest req{};
    req.family = 14;
    req.unit = 9;
    req.operation = 'O';
    req.subcode = 'T';
    req.record = &cmd;
    // The relay did answer, so the return value is 1; its refusal is seen in the result alone.
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, RESULT_COMMAND_REFUSED);
    EXPECT_EQ(line.port.frames[0], relay_frame(0x03, 1, 'O', 'T', {0x10, 0x20}, 14, 9));

    // The request points to cmd, so this change takes effect without building the request anew.
    cmd.confirm = 0;  // the reply is awaited but not judged
    line.port.reply(relay_frame(0x03, 1, 'O', 'T', {0x02}, 14, 9));
    EXPECT_EQ(run_request(line.engine, req), 1);
    EXPECT_EQ(req.result, 0);
}

}  // namespace
