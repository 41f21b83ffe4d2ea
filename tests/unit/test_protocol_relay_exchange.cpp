// The exchange core driven directly, as the screens and the shell program drive it: a group read,
// a group written (with its question, journal entry, access-code broadcast and wait), a command
// and an information read or clear, each against a relay scripted frame by frame on the
// in-process port. Each row says what the relay sends back to each frame, what went on the line
// and what the exchange ends with; the journal and the observer (a progress window, Ctrl+C) are
// the exchange's own seams, recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "protocol/frames.h"
#include "protocol/journal.h"
#include "protocol/relay_exchange.h"
#include "support/proto_frames.h"

using testing_support::Bytes;
using testing_support::concat;
using testing_support::relay_frame;

namespace {

// The relay address the bench talks to. The reply builders default to it, and line_story marks a
// frame to any other address with "@".
constexpr uint8_t UNIT = 3;
// The item bytes scripted for the group reads start at 0x10, 0x60 or 0xA0 and do not reach 0x5A,
// so a byte with this value after a read is one the read did not write.
constexpr uint8_t KEPT = 0x5A;  // what the storage held before the exchange

// The relay's answer to each frame the program sends, by the frame's number in the exchange
// (the access-code broadcast counts: it is never answered, so its slot is empty).
using Replies = std::vector<Bytes>;

// What went on the line, one word per frame: operation and subcode, the frame kind (F first,
// N next, C continue, L last) and the sequence number; "r" the repeat of a damaged reply, "k" the
// confirmation echo, "*" a broadcast (family and relay 0), "@n" a frame to another relay.
std::string line_story(const std::vector<Bytes>& frames) {
    // Words are joined by single spaces, so a write in three frames reads "AE:F1 AE:N2 AE:L3", and
    // an exchange that put nothing on the line gives an empty string.
    std::string out;
    for (const Bytes& f : frames) {
        // A frame shorter than the header has no fields to index, so it becomes "?" instead of
        // being read past its end.
        if (f.size() < FRAME_HEADER) {
            out += (out.empty() ? "" : " ") + std::string("?");
            continue;
        }
        // The kind bits index the letters directly, so the order of "FNCL" must follow the numeric
        // order of the frame kinds. The mask is needed because the repeat and confirm flags share
        // the same byte.
        std::string w = {char(f[frame_header::OPERATION]), char(f[frame_header::SUBCODE]), ':',
                         "FNCL"[f[frame_header::KIND] & FRAME_KIND_BITS]};
        w += std::to_string(f[frame_header::SEQUENCE]);
        if (f[frame_header::KIND] & FLAG_REPEAT) w += 'r';
        if (f[frame_header::KIND] & FLAG_CONFIRM) w += 'k';
        // The broadcast test comes before the comparison with UNIT, because relay 0 differs from
        // UNIT too and would otherwise be told as "@0".
        if (f[frame_header::FAMILY] == 0 && f[frame_header::UNIT] == 0)
            w += '*';
        else if (f[frame_header::UNIT] != UNIT)
            w += "@" + std::to_string(f[frame_header::UNIT]);
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

// The frame is taken by value, so the caller's good copy stays intact and can be scripted as the
// repeat that follows. The header is left as it was; the frame must not be empty, since its last
// byte is changed in place.
Bytes damaged(Bytes frame) {
    frame.back() ^= 0x01;  // the data check
    return frame;
}

// The journal as the exchange tells it: "open W", then "<result> on line" or "off line".
class JournalRecord : public WriteJournal {
public:
    // Makes the opening entry fail, for the rows where nothing may go out unless the journal has
    // taken it.
    bool refuse = false;
    std::string story;
    bool open_group(const GroupRecord& g) override { return open(std::string("open ") + g.code); }
    bool open_command(const CommandRecord& c) override { return open(std::string("open ") + c.code); }
    bool open_clear(const InfoRecord& r) override { return open(std::string("open clear ") + r.code); }
    // The result is written as its decimal number, so the expected stories hold the values
    // themselves: 106 for a link time-out, 108 for bad data, 112 for no port and 256 for a stop.
    void exchanged(uint16_t result, bool on_line) override {
        story += "; " + std::to_string(result) + (on_line ? " on line" : " off line");
    }
    // These three must be overridden but leave no trace in the story, so the tests here do not
    // notice whether or when the exchange calls them.
    void expect_group(std::span<const uint8_t>) override {}
    void read_back(bool, std::span<const uint8_t>) override {}
    void not_read_back() override {}

private:
    bool open(const std::string& what) {
        // A refused opening returns before the story is touched, so rows with a refusing journal
        // expect an empty story.
        if (refuse) return false;
        story += what;
        return true;
    }
};

// A watcher that asks to stop once it has seen `stop_after_frames` frames answered, or
// `stop_after_ticks` ticks of waiting (-1: never): Esc in a progress window, Ctrl+C in the shell.
class StopWatch : public ExchangeObserver {
public:
    // The limits are set by each row and the counters are advanced by the exchange's callbacks. A
    // limit of -1 fails the ">= 0" test in stop_asked, so it cannot trigger a stop.
    int stop_after_frames = -1, stop_after_ticks = -1;
    int frames = 0, ticks = 0;
    void frame_done(const ExchangeStep& step) override {
        // Steps that report no frames are not counted, so a limit of 1 is reached at the first
        // step that reports a frame and not before.
        if (step.frames > 0) ++frames;
    }
    void tick(int) override { ++ticks; }
    bool stop_asked() override {
        // The request is latched: once a limit is reached the answer stays true for the life of
        // the object, as with a key already pressed. A watcher that has stopped one exchange would
        // therefore stop the next one too, and must be replaced before the line is used again.
        stopped_ = stopped_ || (stop_after_frames >= 0 && frames >= stop_after_frames) ||
                   (stop_after_ticks >= 0 && ticks >= stop_after_ticks);
        return stopped_;
    }

private:
    bool stopped_ = false;
};

// The run must end (a termination signal), as the full-screen program tells its engine.
bool terminating = false;
bool run_must_end() { return terminating; }

// One line to one relay: the scripted port and clock, the engine, the channel around it with
// the journal and the watcher, and the tick each frame went out at.
struct Bench {
    // The line and the engine are given pointers to members of this object, and two callbacks
    // capture it, so a Bench must stay where it was built. The chunk sets how the replies arrive:
    // 0 for the plain case, 1 for a byte a tick.
    explicit Bench(const Replies& replies, size_t chunk = 0, bool terminate_at_broadcast = false) {
        terminating = false;
        scripted.engine.observer = &watch;
        scripted.engine.stop_requested = run_must_end;
        // Runs for each frame the program sends and plays the relay. The replies are captured by
        // value because the argument may be a temporary that is gone by the time the exchange
        // runs.
        scripted.port.responder = [this, replies, chunk, terminate_at_broadcast](serial::ScriptPort& port,
                                                                                 const Bytes& frame) {
            // The port has already added the frame to its list when it calls here, so the size
            // less one is this frame's number, and the same number picks the reply. On an empty
            // list the subtraction would wrap.
            size_t k = port.frames.size() - 1;
            sent_at.push_back(scripted.clock.now);
            // The end of the run is raised as the access code goes out, so the first place it can
            // be noticed is the broadcast or the wait after it, before the group or command itself
            // is sent.
            if (terminate_at_broadcast && frame[frame_header::SUBCODE] == 'Z') terminating = true;
            // An empty slot and a frame beyond the end of the list both mean silence, which is why
            // a row for a silent relay simply has no replies.
            if (k < replies.size() && !replies[k].empty()) port.arrive(replies[k], 0, chunk);
        };
        line.engine = &scripted.engine;
        line.unit = UNIT;
        line.access_code = "1234";
        line.journal = &journal;
        // Counts exchanges and not frames: a read in three frames counts one, while a write with
        // its access-code broadcast counts two.
        line.before_exchange = [this] { ++exchanges; };
    }
    ~Bench() { terminating = false; }
    std::string story() const { return line_story(scripted.port.frames); }

    testing_support::ScriptedLine scripted;
    StopWatch watch;
    JournalRecord journal;
    RelayChannel line;
    // Runs parallel to the port's frame list: sent_at[i] is the clock when frames[i] went out, so
    // the difference of the first two is the wait after the access code. It stops growing once a
    // test replaces the responder.
    std::vector<uint32_t> sent_at;
    int exchanges = 0;
};

// A group of twelve words: one frame of 24 payload bytes to read, three to write (6, 10, 8).
class RelayExchange : public ::testing::Test {
protected:
    void SetUp() override {
        // Each word item points at its own two bytes of the block, so item i lies at offset 2 * i
        // and the twelve fill all 24 bytes without a gap.
        for (int i = 0; i < 12; ++i)
            items[i] = {KIND_WORD, 1, 1, 2, block + 2 * i, nullptr, nullptr, nullptr, 0, int16_t(i), 0, 0};
        // The mask has one bit per item from the top bit down: 0xFF 0xF0 is 8 + 4 = 12 set bits,
        // all items present. The write test sets the question and the chunk size again for each
        // row.
        group = {'*', 1, 'W', 0, 0, 0, 0, 0, {0xFF, 0xF0}, 12, items, 24, block, 6, 10};
        std::memset(block, KEPT, sizeof block);
    }
    Bytes storage() const { return Bytes(block, block + sizeof block); }

    alignas(4) uint8_t block[24];
    ItemDescriptor items[12];
    GroupRecord group;
};

// 24 payload bytes from `base` on: what a read brings, what a write sends.
Bytes payload(uint8_t base, size_t n = 24) {
    Bytes p;
    for (size_t i = 0; i < n; ++i) p.push_back(uint8_t(base + i));
    return p;
}
// A reply to a read of "W": status, mask, then the items' bytes.
Bytes read_reply(uint8_t kind, uint8_t sequence, const Bytes& items, uint8_t status = 0, Bytes mask = {0xFF, 0xF0},
                 uint8_t unit = UNIT) {
    // The defaults give a full, accepted reply from the right relay; each row changes the one
    // thing it is about. The kind is a raw byte, so a row can also pass a value that is no plain
    // frame kind, such as 0x23.
    return relay_frame(kind, sequence, 'A', 'L', concat(concat({status}, mask), items), 14, unit);
}
// The caller gives all the data after the header: status and mask in a closing reply, the status
// alone in one that asks for the next frame.
Bytes write_reply(uint8_t kind, uint8_t sequence, Bytes data) {
    return relay_frame(kind, sequence, 'A', 'E', data, 14, UNIT);
}

// Each row runs two reads on the same bench. The first is checked against the row; the second has
// a fresh watcher and a prompt relay, and must succeed whatever the first one left unread on the
// line.
TEST_F(RelayExchange, AGroupReadEndsWithItsResultAndLeavesTheLineToTheNextRead) {
    const Bytes fresh = payload(0x10);
    Bytes left_out_storage = fresh;  // items 2 and 3 left out: the others move up
    {
        Bytes carried = payload(0x10, 20);
        // The relay sends 20 bytes for ten items. The first four (0x10 to 0x13) fill items 0 and
        // 1, items 2 and 3 keep their four old bytes, and the other sixteen (0x14 to 0x23) belong
        // to items 4 to 11.
        left_out_storage.assign(carried.begin(), carried.begin() + 4);
        left_out_storage.insert(left_out_storage.end(), 4, KEPT);
        left_out_storage.insert(left_out_storage.end(), carried.begin() + 4, carried.end());
    }
    const Bytes kept(24, KEPT);
    const Bytes good = read_reply(FRAME_LAST, 1, fresh);
    // The last fields have defaults, so most rows stop at the expected storage. The order matters
    // to the longer rows, which fill the defaults by position: items left out, chunk, then the two
    // stop limits.
    struct Row {
        const char* name;
        Replies replies;
        std::string story;
        uint16_t result;
        Bytes storage;
        std::vector<size_t> left_out = {};
        size_t chunk = 0;
        int stop_after_frames = -1, stop_after_ticks = -1;
    } rows[] = {
        {"a good reply", {good}, "AL:L1", RESULT_OK, fresh},
        {"a good reply coming a byte a tick", {good}, "AL:L1", RESULT_OK, fresh, {}, 1},
        // Retry limit 1: the request is never sent twice; the silence ends it after BYTE_TRIES ticks.
        {"silence", {}, "AL:L1", RESULT_LINK + LINK_TIMEOUT, kept},
        // The relay is asked to repeat once, and its repeat (arriving slowly) is not waited for.
        {"a reply with a bad data check",
         {damaged(good), good},
         "AL:L1 AL:L1r",
         RESULT_LINK + LINK_BAD_DATA,
         kept,
         {},
         2},
        {"a reply with a bad header check",
         {[&] {
             Bytes b = good;
             // With the header check wrong the bytes do not count as a reply at all, so the
             // exchange ends in a time-out and no repeat is asked for. A wrong data check, in the
             // row above, does bring a repeat request.
             b[frame_header::CHECK] ^= 0x40;
             return b;
         }()},
         "AL:L1",
         RESULT_LINK + LINK_TIMEOUT,
         kept},
        {"another relay's reply first: skipped",
         {concat(read_reply(FRAME_LAST, 1, payload(0x60), 0, {0xFF, 0xF0}, 2), good)},
         "AL:L1",
         RESULT_OK,
         fresh},
        {"a reply to another request first: skipped",
         {concat(read_reply(FRAME_LAST, 1, payload(0x60, 2), 0, {0x00, 0x08}), good)},
         "AL:L1",
         RESULT_OK,
         fresh},
        {"the request's echo first: skipped",
         {concat(relay_frame(FRAME_LAST, 1, 'A', 'L', {'W', 0xFF, 0xF0}, 14, UNIT), good)},
         "AL:L1",
         RESULT_OK,
         fresh},
        {"four stale replies: the line counts as dead",
         {[&] {
             Bytes b;
             // One reply from relay 2 is skipped in an earlier row. Four in a row use up the
             // patience of the exchange, so it gives up although the right reply comes directly
             // behind them.
             for (int i = 0; i < 4; ++i) b = concat(b, read_reply(FRAME_LAST, 1, payload(0x60), 0, {0xFF, 0xF0}, 2));
             return concat(b, good);
         }()},
         "AL:L1",
         RESULT_LINK + LINK_TIMEOUT,
         kept},
        {"items 2 and 3 left out",
         {read_reply(FRAME_LAST, 1, payload(0x10, 20), 0, {0xCF, 0xF0})},
         "AL:L1",
         RESULT_INCOMPLETE,
         left_out_storage,
         {2, 3}},
        {"the relay's refusal (status 5)", {read_reply(FRAME_LAST, 1, fresh, 5)}, "AL:L1", 5, kept},
        {"an error class in the kind byte", {read_reply(0x23, 1, fresh)}, "AL:L1", RESULT_LINK + 1, kept},
        {"three frames on continue frames",
         {read_reply(FRAME_FIRST, 1, payload(0x10, 8)), read_reply(FRAME_NEXT, 2, payload(0x18, 8)),
          read_reply(FRAME_LAST, 3, payload(0x20, 8))},
         "AL:L1 AL:C1 AL:C2",
         RESULT_OK,
         fresh},
        {"silence after the first of three frames",
         {read_reply(FRAME_FIRST, 1, payload(0x10, 8))},
         "AL:L1 AL:C1",
         RESULT_LINK + LINK_TIMEOUT,
         kept},
        // Only the first frame's status is the read's; a later frame that refuses brings nothing.
        {"a refusal in the second frame: the read comes short",
         {read_reply(FRAME_FIRST, 1, payload(0x10, 8)), relay_frame(FRAME_LAST, 2, 'A', 'L', {0x05}, 14, UNIT)},
         "AL:L1 AL:C1",
         RESULT_LINK + LINK_BAD_DATA,
         kept},
        {"Esc between the first and the second frame",
         {read_reply(FRAME_FIRST, 1, payload(0x10, 8)), read_reply(FRAME_NEXT, 2, payload(0x18, 8)),
          read_reply(FRAME_LAST, 3, payload(0x20, 8))},
         "AL:L1",
         RESULT_STOPPED,
         kept,
         {},
         0,
         1},
        // A stop while the relay is silent ends the wait at once, as a stop and not a time-out.
        {"Esc while the relay is silent", {}, "AL:L1", RESULT_STOPPED, kept, {}, 0, -1, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The second read of the row before has filled the block with its own bytes, so it must be
        // reset or a failed read could not be told from a stored one.
        std::memset(block, KEPT, sizeof block);
        Bench bench(row.replies, row.chunk);
        bench.watch.stop_after_frames = row.stop_after_frames;
        bench.watch.stop_after_ticks = row.stop_after_ticks;
        uint32_t start = bench.scripted.clock.now;
        // Starts with an index no item has, so the comparison below fails unless the exchange
        // clears the list, also in the rows where the read itself fails.
        std::vector<size_t> left_out = {99};
        EXPECT_EQ(exchange_group(bench.line, group, 'L', &left_out), row.result);
        EXPECT_EQ(bench.story(), row.story);
        // A read that fails or is stopped leaves every byte as it was, even when a first frame
        // with eight good bytes had already arrived. Only a complete read, or one whose mask names
        // the missing items, changes the storage.
        EXPECT_EQ(storage(), row.storage);
        EXPECT_EQ(left_out, row.left_out);
        EXPECT_EQ(bench.exchanges, 1);
        EXPECT_EQ(bench.journal.story, "") << "a read is no write";
        uint32_t waited = bench.scripted.clock.now - start;
        // Exact only where the relay sent nothing from the start. The other time-out rows have
        // replies that take part of the time, so they are left out by the second condition.
        if (row.result == RESULT_LINK + LINK_TIMEOUT && row.replies.empty()) {
            EXPECT_EQ(waited, BYTE_TRIES);
        }
        // The watcher asks after 5 ticks. The bound leaves a little room for the exchange to
        // notice, while a wait run to its time-out would be longer.
        if (row.stop_after_ticks >= 0) {
            EXPECT_LT(waited, 10u);
        }

        // Whatever the exchange left on the line, the next read gets its own reply.
        const Bytes next = payload(0xA0);
        // Replaces the row's script: each frame now gets the same full reply at once, whatever its
        // number on this port.
        bench.scripted.port.responder = [&](serial::ScriptPort& port, const Bytes&) {
            port.arrive(read_reply(FRAME_LAST, 1, next));
        };
        // The bench's own watcher may have latched its stop, which would end this read as well.
        StopWatch fresh_watch;
        bench.scripted.engine.observer = &fresh_watch;
        EXPECT_EQ(exchange_group(bench.line, group, 'L'), RESULT_OK);
        EXPECT_EQ(storage(), next);
    }
}

TEST_F(RelayExchange, AGroupWriteGoesOutAfterItsQuestionJournalEntryAndAccessCodeOrNotAtAll) {
    std::memcpy(block, payload(0x30).data(), sizeof block);
    // The closing reply repeats the mask of the group, which is how the exchange knows that the
    // relay took every item. 0xE0 in place of 0xF0 drops item 11 and gives a mask mismatch.
    const Bytes taken = write_reply(FRAME_LAST, 1, {0x00, 0xFF, 0xF0});
    // A continue frame from the relay is its request for the next part. Without it the rest of a
    // group in several frames is not sent.
    const Bytes more = write_reply(FRAME_CONTINUE, 1, {0x00});
    struct Row {
        const char* name;
        Replies replies;
        std::string story;
        // The stage tells how far the write got past its question and its journal entry, not
        // whether the group reached the line. A write stopped during the access-code wait is still
        // "sent", with RESULT_STOPPED and on_line false.
        GroupWriteOutcome::Stage stage;
        uint16_t result;
        // True once a frame of the group itself has gone out. The broadcast does not count:
        // stopped in the wait after it, the write is off line, while stopped after the first of
        // three group frames it is on line.
        bool on_line;
        std::string journal;
        uint16_t confirm = 0;     // the group asks its question (then the access code goes first)
        uint16_t max_chunk = 30;  // 10: three frames
        int stop_after_frames = -1, stop_after_ticks = -1;
        bool terminate_at_broadcast = false;
        bool answer_no = false, journal_refuses = false;
    } rows[] = {
        {"one frame, taken", {taken}, "AE:L1", GroupWriteOutcome::sent, RESULT_OK, true, "open W; 0 on line"},
        {"a question first: the access code, the wait, then the group",
         {{}, taken},
         "OZ:L1* AE:L1",
         GroupWriteOutcome::sent,
         RESULT_OK,
         true,
         "open W; 0 on line",
         1},
        {"three frames, each asked for",
         {more, write_reply(FRAME_CONTINUE, 2, {0x00}), write_reply(FRAME_LAST, 3, {0x00, 0xFF, 0xF0})},
         "AE:F1 AE:N2 AE:L3",
         GroupWriteOutcome::sent,
         RESULT_OK,
         true,
         "open W; 0 on line",
         0,
         10},
        {"the relay's refusal (status 5)",
         {write_reply(FRAME_LAST, 1, {0x05, 0xFF, 0xF0})},
         "AE:L1",
         GroupWriteOutcome::sent,
         5,
         true,
         "open W; 5 on line"},
        {"taken with another mask",
         {write_reply(FRAME_LAST, 1, {0x00, 0xFF, 0xE0})},
         "AE:L1",
         GroupWriteOutcome::sent,
         RESULT_MASK_MISMATCH,
         true,
         "open W; 6 on line"},
        {"the relay stops asking after the first of three frames",
         {taken},
         "AE:F1",
         GroupWriteOutcome::sent,
         RESULT_MASK_MISMATCH,
         true,
         "open W; 6 on line",
         0,
         10},
        {"silence", {}, "AE:L1", GroupWriteOutcome::sent, RESULT_LINK + LINK_TIMEOUT, true, "open W; 106 on line"},
        {"a reply with a bad data check",
         {damaged(taken)},
         "AE:L1 AE:L1r",
         GroupWriteOutcome::sent,
         RESULT_LINK + LINK_BAD_DATA,
         true,
         "open W; 108 on line"},
        {"another relay's reply first: skipped",
         {concat(relay_frame(FRAME_LAST, 1, 'A', 'E', {0, 0xFF, 0xF0}, 14, 4), taken)},
         "AE:L1",
         GroupWriteOutcome::sent,
         RESULT_OK,
         true,
         "open W; 0 on line"},
        {"confirmation echo asked for and answered",
         {write_reply(FRAME_LAST | FLAG_CONFIRM, 1, {0x00, 0xFF, 0xF0}), write_reply(FRAME_LAST, 1, {0x00})},
         "AE:L1 AE:L1k",
         GroupWriteOutcome::sent,
         RESULT_OK,
         true,
         "open W; 0 on line"},
        {"Esc during the access-code wait: nothing of the group goes out",
         {},
         "OZ:L1*",
         GroupWriteOutcome::sent,
         RESULT_STOPPED,
         false,
         "open W; 256 off line",
         1,
         30,
         -1,
         3},
        {"the run must end during the access-code wait: nothing of the group goes out",
         {},
         "OZ:L1*",
         GroupWriteOutcome::sent,
         RESULT_STOPPED,
         false,
         "open W; 256 off line",
         1,
         30,
         -1,
         -1,
         true},
        // The frames sent stand; the rest of the payload stays here.
        {"Esc between the first and the second of three frames",
         {more, more},
         "AE:F1",
         GroupWriteOutcome::sent,
         RESULT_STOPPED,
         true,
         "open W; 256 on line",
         0,
         10,
         1},
        {"the question answered no", {}, "", GroupWriteOutcome::declined, 0, false, "", 1, 30, -1, -1, false, true},
        {"the journal cannot take the opening entry",
         {},
         "",
         GroupWriteOutcome::not_journalled,
         0,
         false,
         "",
         1,
         30,
         -1,
         -1,
         false,
         false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench bench(row.replies, 0, row.terminate_at_broadcast);
        bench.watch.stop_after_frames = row.stop_after_frames;
        bench.watch.stop_after_ticks = row.stop_after_ticks;
        bench.journal.refuse = row.journal_refuses;
        // The group belongs to the fixture and is shared by all rows, so both fields are set each
        // time and nothing carries over from the row before.
        group.confirm = row.confirm;
        group.max_chunk = row.max_chunk;
        int questions = 0;
        std::vector<uint16_t> broadcast_failures;
        GroupWriteSteps steps;
        steps.confirm = [&] {
            ++questions;
            return !row.answer_no;
        };
        // Collects failures of the broadcast only. The access code gets no answer by design, so
        // its silence must not be reported here, and neither must a stop in the wait after it.
        steps.broadcast_failed = [&](uint16_t r) { broadcast_failures.push_back(r); };
        GroupWriteOutcome out = write_group(bench.line, group, steps);
        EXPECT_EQ(out.stage, row.stage);
        EXPECT_EQ(out.result, row.result);
        EXPECT_EQ(out.on_line, row.on_line);
        EXPECT_EQ(bench.story(), row.story);
        EXPECT_EQ(bench.journal.story, row.journal);
        // The question is put exactly once when the group asks for one and not at all otherwise.
        // The row with the refusing journal also expects one, which fixes the order: question
        // first, journal entry second.
        EXPECT_EQ(questions, row.confirm);
        EXPECT_TRUE(broadcast_failures.empty());
        EXPECT_EQ(storage(), payload(0x30)) << "a write leaves the storage as it was";
        const auto& frames = bench.scripted.port.frames;
        // The access code travels as a number in four bytes, low byte first: 0xD2 0x04 is 0x04D2 =
        // 4 * 256 + 210 = 1234. Family and relay are 0, so it is addressed to no single relay.
        if (!frames.empty() && frames[0][frame_header::SUBCODE] == 'Z') {
            // The access code goes to every relay; the group only once it has been waited out.
            EXPECT_EQ(frames[0], relay_frame(FRAME_LAST, 1, 'O', 'Z', {0xD2, 0x04, 0x00, 0x00}, 0, 0));
            // A write stopped during the wait has no second frame, and so no second time to
            // compare.
            if (frames.size() > 1) {
                EXPECT_GE(bench.sent_at[1] - bench.sent_at[0], ACCESS_CODE_WAIT_WRITE);
            }
        }
        // Picks the rows whose first frame carries the whole group. The frame must hold the code,
        // the mask and the 24 stored bytes, 27 bytes of data in all, also in the rows where the
        // relay later refuses or stays silent.
        if (row.story.rfind("AE:L1", 0) == 0 && row.max_chunk == 30) {
            EXPECT_EQ(frames[0],
                      relay_frame(FRAME_LAST, 1, 'A', 'E', concat({'W', 0xFF, 0xF0}, payload(0x30)), 14, UNIT));
        }
    }
}

TEST_F(RelayExchange, AWriteWithoutALineSendsNothingAndSaysSo) {
    Bench bench({});
    bench.line.engine = nullptr;
    // With the question set the write includes the access-code broadcast. No confirm step is given
    // below, and the write is expected to go on without one.
    group.confirm = 1;
    std::vector<uint16_t> broadcast_failures;
    GroupWriteSteps steps;
    steps.broadcast_failed = [&](uint16_t r) { broadcast_failures.push_back(r); };
    uint32_t start = bench.scripted.clock.now;
    GroupWriteOutcome out = write_group(bench.line, group, steps);
    EXPECT_EQ(out.result, RESULT_LINK + LINK_NO_PORT);
    EXPECT_FALSE(out.on_line);
    // The failed broadcast is reported through its own step and does not end the write: the group
    // is still tried, and the result above is that of the group.
    EXPECT_EQ(broadcast_failures, (std::vector<uint16_t>{RESULT_LINK + LINK_NO_PORT}));
    EXPECT_EQ(bench.journal.story, "open W; 112 off line");
    EXPECT_EQ(bench.exchanges, 2) << "the broadcast and the group";
    EXPECT_EQ(bench.scripted.clock.now - start, ACCESS_CODE_WAIT_WRITE) << "the wait is kept offline too";
    // Looks at the raw bytes and not at the frame list, so a partly written frame would be noticed
    // too.
    EXPECT_TRUE(bench.scripted.port.sent.empty());
}

// Unlike a group, a command has no question and is preceded by the access code each time; the
// access code itself, sent as a command, is the exception.
TEST(RelayExchangeCommands, ACommandGoesOutAfterTheAccessCodeAndItsWaitOrNotAtAll) {
    const uint8_t payload_bytes[2] = {0x10, 0x20};
    const Bytes answered = relay_frame(FRAME_LAST, 1, 'O', 'T', {0x00}, 14, UNIT);
    struct Row {
        const char* name;
        Replies replies;
        std::string story;
        // A refused command does not pass on the relay's status as a group write does: status 2
        // comes back as RESULT_COMMAND_REFUSED, which the journal shows as 7.
        uint16_t result;
        std::string journal;
        char code = 'T';
        int stop_after_ticks = -1;
        bool terminate_at_broadcast = false, journal_refuses = false;
    } rows[] = {
        {"answered", {{}, answered}, "OZ:L1* OT:L1", RESULT_OK, "open T; 0 on line"},
        {"refused (status 2)",
         {{}, relay_frame(FRAME_LAST, 1, 'O', 'T', {0x02}, 14, UNIT)},
         "OZ:L1* OT:L1",
         RESULT_COMMAND_REFUSED,
         "open T; 7 on line"},
        {"silence", {}, "OZ:L1* OT:L1", RESULT_LINK + LINK_TIMEOUT, "open T; 106 on line"},
        {"a reply with a bad data check",
         {{}, damaged(answered)},
         "OZ:L1* OT:L1 OT:L1r",
         RESULT_LINK + LINK_BAD_DATA,
         "open T; 108 on line"},
        {"Esc during the access-code wait: the command does not go out",
         {},
         "OZ:L1*",
         RESULT_STOPPED,
         "open T; 256 off line",
         'T',
         2},
        {"the run must end during the access-code wait: the command does not go out",
         {},
         "OZ:L1*",
         RESULT_STOPPED,
         "open T; 256 off line",
         'T',
         -1,
         true},
        {"the journal cannot take the opening entry", {}, "", RESULT_NOT_JOURNALLED, "", 'T', -1, false, true},
        {"the access code itself: no broadcast before it, no journal", {}, "OZ:L1*", RESULT_OK, "", 'Z'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench bench(row.replies, 0, row.terminate_at_broadcast);
        bench.watch.stop_after_ticks = row.stop_after_ticks;
        bench.journal.refuse = row.journal_refuses;
        // Built anew for each row, since the access-code row overwrites it entirely.
        CommandRecord command = {'*', 1, 'T', 0, 1, 0, nullptr, 2, payload_bytes};
        if (row.code == 'Z') {
            command = access_code_command;
            // The payload is the code as text, not as the four-byte number that goes on the line.
            // A string literal lives for the whole program, so the pointer stays valid during the
            // exchange.
            command.payload = reinterpret_cast<const uint8_t*>("1234");
        }
        EXPECT_EQ(exchange_command(bench.line, command), row.result);
        EXPECT_EQ(bench.story(), row.story);
        EXPECT_EQ(bench.journal.story, row.journal);
        const auto& frames = bench.scripted.port.frames;
        // Only the rows that got past the wait have a second frame. It is the command itself even
        // in the bad-data row, where the repeat request comes third.
        if (frames.size() > 1) {
            EXPECT_GE(bench.sent_at[1] - bench.sent_at[0], ACCESS_CODE_WAIT_COMMAND);
            EXPECT_EQ(frames[1], relay_frame(FRAME_LAST, 1, 'O', 'T', {0x10, 0x20}, 14, UNIT));
        }
    }
}

// A kind of two-item records of 4 bytes, at most three kept.
class RelayExchangeInformation : public ::testing::Test {
protected:
    // 0xEE does not occur in the scripted record bytes (0x40 to 0x53), so a slot that was not
    // written can be recognised.
    void SetUp() override { std::memset(records, 0xEE, sizeof records); }
    Bytes stored() const { return Bytes(records, records + sizeof records); }

    alignas(4) uint8_t records[12];
    InfoItemDescriptor items[2] = {{1, 1, 3, 1, 2, nullptr, nullptr, nullptr},
                                   {2, 1, 3, 1, 2, nullptr, nullptr, nullptr}};
    // The mask 0xC0 has its top two bits set, one for each item. Three records of 4 bytes fill the
    // 12-byte storage exactly, so a fourth one kept would run past its end.
    InfoRecord kind = {'*', 1, 'E', 2, 0, 0, {0xC0}, 2, items, 4, records, 3, 1, nullptr, nullptr};
};

// The subcode tells a read ('L') from a clear ('R'). The data starts with the relay's status; a
// read's frames with records carry the mask and the record bytes after it.
Bytes info_reply(char subcode, uint8_t frame_kind, uint8_t sequence, Bytes data) {
    return relay_frame(frame_kind, sequence, 'I', subcode, data, 14, UNIT);
}

// Reads and clears share one table because they go through the same call. They differ in the
// journal: a read leaves it empty, while a clear must be entered before its frame goes out.
TEST_F(RelayExchangeInformation, ARecordReadOrClearEndsWithItsResultAndARefusedClearIsNoClear) {
    const Bytes two = concat({0x00, 0xC0}, payload(0x40, 8));
    // Two records are 8 bytes, so the third slot must keep its old filling.
    const Bytes two_stored = concat(payload(0x40, 8), Bytes(4, 0xEE));
    const Bytes untouched(12, 0xEE);
    struct Row {
        const char* name;
        char subcode;
        Replies replies;
        std::string story;
        uint16_t result;
        // The number of records kept, not received. Two frames with 12 and 8 bytes bring 20 / 4 =
        // 5 records, the count stays at 3, and the second frame is still asked for. Clears and
        // failed or stopped reads give 0.
        uint16_t count;
        Bytes records;
        std::string journal;
        int stop_after_frames = -1;
        bool journal_refuses = false;
    } rows[] = {
        {"two records", 'L', {info_reply('L', FRAME_LAST, 1, two)}, "IL:L1", RESULT_OK, 2, two_stored, ""},
        {"five records in two frames: three kept",
         'L',
         {info_reply('L', FRAME_FIRST, 1, concat({0x00, 0xC0}, payload(0x40, 12))),
          info_reply('L', FRAME_LAST, 2, concat({0x00, 0xC0}, payload(0x4C, 8)))},
         "IL:L1 IL:C1",
         RESULT_OK,
         3,
         payload(0x40, 12),
         ""},
        {"silence", 'L', {}, "IL:L1", RESULT_LINK + LINK_TIMEOUT, 0, untouched, ""},
        {"the relay's refusal (status 5)", 'L', {info_reply('L', FRAME_LAST, 1, {0x05})}, "IL:L1", 5, 0, untouched, ""},
        {"Esc between the frames",
         'L',
         {info_reply('L', FRAME_FIRST, 1, concat({0x00, 0xC0}, payload(0x40, 4))), info_reply('L', FRAME_LAST, 2, two)},
         "IL:L1",
         RESULT_STOPPED,
         0,
         untouched,
         "",
         1},
        {"a clear",
         'R',
         {info_reply('R', FRAME_LAST, 1, {0x00})},
         "IR:L1",
         RESULT_OK,
         0,
         untouched,
         "open clear E; 0 on line"},
        // The relay's status byte is its answer to the clear: a refusal is no clear.
        {"a clear the relay refuses (status 5)",
         'R',
         {info_reply('R', FRAME_LAST, 1, {0x05})},
         "IR:L1",
         5,
         0,
         untouched,
         "open clear E; 5 on line"},
        {"a clear with its confirmation echo",
         'R',
         {info_reply('R', FRAME_LAST | FLAG_CONFIRM, 1, {0x00, 0x07}), info_reply('R', FRAME_LAST, 1, {0x00})},
         "IR:L1 IR:L1k",
         RESULT_OK,
         0,
         untouched,
         "open clear E; 0 on line"},
        {"a clear met by silence",
         'R',
         {},
         "IR:L1",
         RESULT_LINK + LINK_TIMEOUT,
         0,
         untouched,
         "open clear E; 106 on line"},
        {"a clear the journal cannot take", 'R', {}, "", RESULT_NOT_JOURNALLED, 0, untouched, "", -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::memset(records, 0xEE, sizeof records);
        Bench bench(row.replies);
        bench.watch.stop_after_frames = row.stop_after_frames;
        bench.journal.refuse = row.journal_refuses;
        // Starts at a value no row expects, so the exchange must set the count itself on every
        // path, also when the journal refuses and nothing is sent.
        uint16_t count = 99;
        EXPECT_EQ(exchange_information(bench.line, kind, row.subcode, &count), row.result);
        EXPECT_EQ(count, row.count);
        EXPECT_EQ(bench.story(), row.story);
        // A read stopped between its frames must not leave the record of the first frame behind,
        // and a successful clear leaves the records held here as they were.
        EXPECT_EQ(stored(), row.records);
        EXPECT_EQ(bench.journal.story, row.journal);
    }
}

}  // namespace
