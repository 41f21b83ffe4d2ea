// The curve transfer on the headless screen: a curve file of "crv\" chosen from the list, loaded
// into the test catalogue's curve group and written to a scripted relay over several frames; and
// every way a load or a write fails, with its messages and nothing written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "curves/curve_file.h"
#include "curves/curve_writer.h"
#include "curves/screens/curve_load.h"
#include "curves/screens/curve_preview.h"
#include "curves/screens/curve_transfer.h"
#include "kit/headless.h"
#include "message_names.h"
#include "protocol/frames.h"
#include "support/curve_catalogue.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

CurveFileContent standard_inverse() { return standard_inverse_curve(); }

std::string as_string(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

std::string program(int n) { return text::program_text(n); }

class CurveTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP"})
            ASSERT_EQ(symlink(data_file(name).c_str(), (dir / name).c_str()), 0) << name;
        ASSERT_EQ(mkdir((dir / "crv").c_str(), 0755), 0);
        cd = std::make_unique<ChangeDir>(dir.path());
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        saved = install_curve_catalogue();
        group = find_group(CURVE_GROUP_CODE);
        ASSERT_NE(group, nullptr);
        relay.engine = &line.engine;
        relay.relay_number = 1;
        relay.access_level = ACCESS_FULL;
        std::strcpy(relay.access_code, "1234");
        line.port.responder = [this](serial::ScriptPort& port, const Bytes& frame) { answer(port, frame); };
        // The key waits of the error window and of the question are recorded: the error's text
        // line, or the question's. The file list's waits are not.
        screen.on_key = [this](kit::HeadlessBackend& s) {
            if (s.text(CURVE_PREVIEW_ROW, 0, 80).find(text::program_text(msg::PREVIEW_TITLE)) != std::string::npos) {
                preview.clear();
                for (int r = 0; r < 25; ++r) preview.push_back(s.text(r, 0, 80));
                shown.push_back("preview");
                return;
            }
            std::string top = s.text(8, 12, 56);
            // The error window, or the same window titled as a notice (a stop asked with Esc).
            bool error = top.find(text::program_text(msg::ERROR_TITLE)) != std::string::npos ||
                         top.find(text::program_text(msg::NOTICE_TITLE)) != std::string::npos;
            std::string line = trimmed(s.text(11, 14, 52));
            if (error || line.find(question()) != std::string::npos) shown.push_back(error ? line : question());
            if (error) reasons.push_back(trimmed(s.text(12, 14, 52)));
        };
    }
    void TearDown() override {
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        install_catalogue(saved);
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }

    static std::string trimmed(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    // The relay's side of a curve group write: each chunk but the last asks for more; the last
    // gets the status (0 unless told) and the mask. The access-code broadcast gets no reply.
    void answer(serial::ScriptPort& port, const Bytes& frame) {
        if (frame.size() < 10) return;
        char op = char(frame[5]), sub = char(frame[6]);
        uint8_t kind = frame[3] & FRAME_KIND_BITS, seq = frame[4];
        if (op == 'O') return;
        Bytes data(frame.begin() + 9, frame.end() - 1);
        if (op != 'A' || sub != 'E') return;
        written.insert(written.end(), data.begin() + 4, data.end());
        chunk_sizes.push_back(data.size() - 4);
        Bytes mask(data.begin() + 1, data.begin() + 4);
        if (kind == FRAME_FIRST || kind == FRAME_NEXT) {
            port.arrive(relay_frame(FRAME_CONTINUE, seq, 'A', 'E', concat({0}, mask), 14, 1));
            return;
        }
        port.arrive(relay_frame(FRAME_LAST, 1, 'A', 'E', concat({write_status}, mask), 14, 1));
    }

    void write_curve(const std::string& name, const std::vector<uint8_t>& bytes) {
        write_file(dir / ("crv/" + name), as_string(bytes));
    }
    // Chooses the first file of the list, goes on from the preview of a curve that `loads`,
    // answers the confirmation and closes `errors` error windows.
    int send(int answer = 'S', int errors = 0, bool loads = true) {
        screen.push_key(keys::ENTER);
        if (loads) screen.push_key(' ');
        if (answer) screen.push_key(answer);
        for (int i = 0; i < errors; ++i) screen.push_key(' ');
        return send_curve_file(relay, curves, *group);
    }
    // The texts of program messages, as the error window shows them.
    static std::vector<std::string> messages(std::initializer_list<int> numbers) {
        std::vector<std::string> out;
        for (int n : numbers) out.push_back(text::program_text(n));
        return out;
    }
    static std::string question() { return std::string(text::program_text(msg::CONFIRM_OPERATION)).substr(0, 20); }
    bool asked() const { return std::find(shown.begin(), shown.end(), question()) != shown.end(); }
    // The error texts among the key waits.
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const std::string& s : shown)
            if (s != question() && s != "preview") out.push_back(s);
        return out;
    }
    std::string item0() const { return std::string(reinterpret_cast<const char*>(curve_group_storage())); }

    TempDir dir;
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    int windows_before = 0;
    CatalogueView saved{};
    GroupRecord* group = nullptr;
    ScriptedLine line;
    RelayContext relay;
    Curves curves;
    uint8_t write_status = 0;
    std::vector<std::string> shown;
    std::vector<std::string> preview;  // the screen at the preview's key wait
    std::vector<std::string> reasons;  // the error windows' second lines
    Bytes written;
    std::vector<size_t> chunk_sizes;
};

TEST_F(CurveTransferTest, AChosenFileIsComputedAndWrittenOverSeveralFrames) {
    write_curve("SI.CRV", curve_file_bytes(standard_inverse()));
    EXPECT_EQ(send('S', 1), 1);
    // The write ends with its result: what was sent, and that the relay confirmed it.
    EXPECT_EQ(errors(), (std::vector<std::string>{program(1120) + "5" + program(1121) + "1040" + program(1122)}));
    EXPECT_EQ(reasons.back(), program(1123));

    // The access code first (a broadcast, no reply), then the group in chunks of 200, 240, ...
    ASSERT_FALSE(line.port.frames.empty());
    EXPECT_EQ(line.port.frames[0][5], 'O');
    EXPECT_EQ(line.port.frames[0][6], 'Z');
    EXPECT_EQ(chunk_sizes, (std::vector<size_t>{200, 240, 240, 240, 120}));

    // Item 0: the identification text; item 1: the computed table, codes then rates.
    EXPECT_EQ(item0(), "05C00.02000.14");
    Curves expected;
    expected.header.formula = 1;
    expected.header.exponent = 0.02;
    expected.header.constant = 0.14;
    expected.header.point_count = 20;
    for (size_t i = 0; i < 20; ++i)
        expected.curve_points[i] = {std::log10(standard_inverse().points[i].multiple),
                                    std::log10(standard_inverse().points[i].time)};
    ASSERT_TRUE(compute_curve_table(expected, 60));
    std::vector<uint8_t> table(CURVE_TABLE_BYTES);
    encode_curve_table(expected.curve_samples, table);
    ASSERT_EQ(written.size(), size_t(CURVE_TEXT_BYTES + CURVE_TABLE_BYTES));
    EXPECT_EQ(std::string(written.begin(), written.begin() + 16), std::string("05C00.02000.14\0\0", 16));
    EXPECT_TRUE(std::equal(table.begin(), table.end(), written.begin() + 16));
    EXPECT_EQ(std::memcmp(curve_group_storage() + CURVE_TEXT_BYTES, table.data(), table.size()), 0);
    // Sample 0 at multiple 2 and 10.03 s: v = 8, code 256 x 64 = 16384, high byte first.
    EXPECT_EQ(table[0], 0x40);
    EXPECT_EQ(table[1], 0x00);
}

TEST_F(CurveTransferTest, AFinishedTableIsTakenFromTheFileWhenTheSourceSaysSo) {
    CurveFileContent content = standard_inverse();
    content.with_table = true;
    std::vector<uint8_t> bytes = curve_file_bytes(content);
    // Samples of the file's own, which no computation gives: sample k codes k and 1000 + k.
    for (size_t k = 0; k < 256; ++k) {
        uint8_t* p = bytes.data() + CURVE_WRITER_TABLE_AT + 4 * k;
        p[0] = uint8_t(k), p[1] = 0, p[2] = uint8_t((1000 + k) & 0xFF), p[3] = uint8_t((1000 + k) >> 8);
    }
    write_curve("T.CRV", bytes);
    curves.curve_source = "2";
    EXPECT_EQ(load_curve_file(curves, "crv\\T.CRV", *group), CurveLoad::loaded);
    const uint8_t* table = curve_group_storage() + CURVE_TEXT_BYTES;
    EXPECT_EQ(table[2 * 7], 0);
    EXPECT_EQ(table[2 * 7 + 1], 7);
    EXPECT_EQ((table[512 + 2 * 7] << 8) | table[512 + 2 * 7 + 1], 1007);
    EXPECT_EQ((table[1022] << 8) | table[1023], 1255);

    // Any other source computes the table from the points; the table the writer added is the same.
    curves.curve_source = "1";
    std::vector<uint8_t> finished = curve_file_bytes(content);
    write_curve("T.CRV", finished);
    EXPECT_EQ(load_curve_file(curves, "crv\\T.CRV", *group), CurveLoad::loaded);
    std::vector<uint8_t> computed(table, table + CURVE_TABLE_BYTES);
    curves.curve_source = "2";
    EXPECT_EQ(load_curve_file(curves, "crv\\T.CRV", *group), CurveLoad::loaded);
    EXPECT_EQ(std::vector<uint8_t>(table, table + CURVE_TABLE_BYTES), computed);
    EXPECT_EQ(screen.keys_read, 0);
}

TEST_F(CurveTransferTest, AFileWithoutDataWritesTheGroupAsItStands) {
    CurveFileContent content = standard_inverse();
    std::vector<uint8_t> bytes = curve_file_bytes(content);
    bytes[CURVE_HAS_DATA_AT] = 0;
    write_curve("EMPTY.CRV", bytes);
    std::memcpy(curve_group_storage(), "OLD CURVE", 10);
    for (size_t i = 0; i < CURVE_TABLE_BYTES; ++i) curve_group_storage()[CURVE_TEXT_BYTES + i] = uint8_t(i * 7);
    Bytes before(curve_group_storage(), curve_group_storage() + CURVE_TEXT_BYTES + CURVE_TABLE_BYTES);

    EXPECT_EQ(send('S', 1, false), 1);
    EXPECT_EQ(errors().size(), 1u);  // the result line
    EXPECT_EQ(written, before);
    // The group asks for confirmation.
    EXPECT_TRUE(asked());
}

TEST_F(CurveTransferTest, EveryFailureShowsItsMessagesAndWritesNothing) {
    const std::vector<uint8_t> good = curve_file_bytes(standard_inverse());
    auto with = [&](size_t at, std::vector<uint8_t> field) {
        std::vector<uint8_t> b = good;
        std::copy(field.begin(), field.end(), b.begin() + long(at));
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;  // empty with `big`: a file too large to be a curve file
        const char* source;
        int answer;
        std::vector<std::string> expected;
        bool big = false;
    };
    std::vector<uint8_t> short_points(good.begin(), good.begin() + CURVE_HEADER_SIZE + 100);
    const Case cases[] = {
        {"header shorter than 80 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 79), "", 'S', messages({4})},
        {"an empty file", {}, "", 'S', messages({4})},
        {"wrong magic", with(0, {'N', 'C', 'X', 0}), "", 'S', messages({2})},
        {"finished table beyond the end", with(CURVE_TABLE_OFFSET_AT, {0x00, 0x10, 0, 0}), "2", 'S',
         messages({489, 2})},
        {"finished table cut short", with(CURVE_TABLE_OFFSET_AT, {0x40, 0x10, 0, 0}), "2", 'S', messages({489, 2})},
        {"points beyond the end", with(CURVE_POINTS_OFFSET_AT, {0xFF, 0xFF, 0xFF, 0xFF}), "", 'S', messages({2, 2})},
        {"points area cut short", short_points, "", 'S', messages({2, 2})},
        {"one point", with(CURVE_POINT_COUNT_AT, {1, 0}), "", 'S', messages({563, 2})},
        {"256 points", with(CURVE_POINT_COUNT_AT, {0, 1}), "", 'S', messages({563, 2})},
        {"a file too large to be a curve file", {}, "", 'S', messages({2}), true},
        {"the question answered no", good, "", 'N', messages({1125})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(curve_group_storage(), 0xA5, CURVE_TEXT_BYTES + CURVE_TABLE_BYTES);
        write_curve("C.CRV", c.file);
        if (c.big) {
            ASSERT_EQ(truncate((dir / "crv/C.CRV").c_str(), off_t(CURVE_FILE_MAX) + 1), 0);
        }
        curves.curve_source = c.source;
        shown.clear();
        line.port.frames.clear();
        bool loads = c.expected == messages({1125});
        EXPECT_EQ(send(loads ? c.answer : 0, int(c.expected.size()), loads), 0);
        EXPECT_EQ(asked(), loads);
        EXPECT_EQ(errors(), c.expected);
        EXPECT_TRUE(line.port.frames.empty()) << "something went on the line";
        // The group keeps what it held (a write declined comes after the load).
        if (c.answer == 'S') {
            for (size_t i = 0; i < CURVE_TEXT_BYTES + CURVE_TABLE_BYTES; ++i)
                ASSERT_EQ(curve_group_storage()[i], 0xA5) << "byte " << i;
        }
    }
}

// A write that fails ends with a line saying what went out, and what the relay answered in words.
TEST_F(CurveTransferTest, AWriteThatFailsShowsItsMessageThenWhatWentOutAndWhatTheRelayAnswered) {
    write_curve("SI.CRV", curve_file_bytes(standard_inverse()));
    // Refused by the relay: status 5 after the last chunk.
    write_status = 5;
    EXPECT_EQ(send('S', 2), 0);
    EXPECT_EQ(errors(), (std::vector<std::string>{program(556), program(1124) + "5" + program(779) + "5"}));
    EXPECT_EQ(reasons.back(), program(556));
    // Confirmed with another mask: the number comes with its meaning.
    shown.clear();
    reasons.clear();
    write_status = 6;
    EXPECT_EQ(send('S', 2), 0);
    EXPECT_EQ(reasons.back(), program(557));
    EXPECT_NE(reasons.back().find("(6)"), std::string::npos);
    EXPECT_GT(reasons.back().size(), 4u);
    write_status = 0;

    // Without full access: nothing goes on the line, not even the access code.
    shown.clear();
    line.port.frames.clear();
    relay.access_level = ACCESS_READ;
    EXPECT_EQ(send(0, 2), 0);
    EXPECT_EQ(errors(), messages({503, 1125}));
    EXPECT_TRUE(line.port.frames.empty());
}

// Esc while the curve goes out: no further chunk is sent, the screen says how many frames went
// and that they stand, and what the relay holds is read back (here it does not answer).
TEST_F(CurveTransferTest, EscStopsTheWriteBetweenChunksAndTheRelayIsReadBack) {
    write_curve("SI.CRV", curve_file_bytes(standard_inverse()));
    const size_t n = CURVE_TEXT_BYTES + CURVE_TABLE_BYTES;
    const size_t frames = 1 + (n - group->first_chunk + group->max_chunk - 1) / group->max_chunk;
    ASSERT_GT(frames, 3u);
    auto relay_side = line.port.responder;
    line.port.responder = [&](serial::ScriptPort& port, const Bytes& frame) {
        line.clock.advance(2);  // each frame takes two ticks on the line
        relay_side(port, frame);
        // Esc, then the keys of the two messages.
        if (chunk_sizes.size() == 2 && frame[6] == 'E') screen.push_keys({keys::ESC, ' ', ' '});
    };
    EXPECT_EQ(send('S', 0), 0);
    EXPECT_EQ(chunk_sizes.size(), 2u) << "a chunk went out after Esc";
    EXPECT_EQ(line.port.frames.back()[6], 'L') << "no read-back";
    std::string stopped =
        text::program_text(msg::STOPPED_SENT) + std::string("2") + text::program_text(msg::OF) + std::to_string(frames);
    // The read-back's line is longer than a row: its first words stand on the text row.
    std::string unanswered = text::program_text(msg::READ_BACK_UNANSWERED);
    unanswered = unanswered.substr(0, unanswered.rfind(' ', 52));
    EXPECT_EQ(errors(), (std::vector<std::string>{stopped, unanswered}));
}

TEST_F(CurveTransferTest, NoFileChosenIsNoMessage) {
    // No curve file at all: the list does not open.
    EXPECT_EQ(send_curve_file(relay, curves, *group), 0);
    // The list left with Esc.
    write_curve("SI.CRV", curve_file_bytes(standard_inverse()));
    screen.push_key(keys::ESC);
    EXPECT_EQ(send_curve_file(relay, curves, *group), 0);
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_TRUE(line.port.frames.empty());
    // A file that is not there fails without a message of the load's own.
    EXPECT_EQ(load_curve_file(curves, "crv\\NONE.CRV", *group), CurveLoad::failed);
    EXPECT_EQ(screen.keys_read, 1);
}

TEST_F(CurveTransferTest, ItemsOfOtherSizesAreFilledWithinTheirValues) {
    // A group whose text item holds the identification text and its terminator exactly and whose
    // table item is larger than the table: the table is padded with zeros.
    uint8_t storage[15 + 1030 + 4];
    std::memset(storage, 0xEE, sizeof storage);
    ItemDescriptor items[2] = {};
    items[0] = {KIND_TEXT, 1, 15, 15, storage, nullptr, nullptr, nullptr, 0, -1, 0, 0};
    items[1] = {KIND_TEXT, 1, 1030, 1030, storage + 15, nullptr, nullptr, nullptr, 0, -1, 0, 0};
    GroupRecord small{};
    small.code = 'Q';
    small.item_count = 2;
    small.items = items;
    small.storage = storage;
    write_curve("SI.CRV", curve_file_bytes(standard_inverse()));
    EXPECT_EQ(load_curve_file(curves, "crv\\SI.CRV", small), CurveLoad::loaded);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), 15), std::string("05C00.02000.14\0", 15));
    EXPECT_EQ(storage[15 + 1024], 0);
    EXPECT_EQ(storage[15 + 1029], 0);
    EXPECT_EQ(storage[15 + 1030], 0xEE);  // nothing beyond the item

    // A shorter table item takes the first samples' codes, then their rates.
    items[1].count = items[1].wire_size = 40;
    std::memset(storage, 0xEE, sizeof storage);
    EXPECT_EQ(load_curve_file(curves, "crv\\SI.CRV", small), CurveLoad::loaded);
    EXPECT_EQ((storage[15] << 8) | storage[16], curves.curve_samples[0].multiple_code);
    EXPECT_EQ((storage[15 + 20] << 8) | storage[15 + 21], curves.curve_samples[0].time_rate);
    EXPECT_EQ((storage[15 + 38] << 8) | storage[15 + 39], curves.curve_samples[9].time_rate);
    EXPECT_EQ(storage[15 + 40], 0xEE);

    // A text item one byte short: a cut text would name another curve, so nothing is loaded.
    items[0].count = items[0].wire_size = 14;
    std::memset(storage, 0xEE, sizeof storage);
    screen.push_key(' ');
    EXPECT_EQ(load_curve_file(curves, "crv\\SI.CRV", small), CurveLoad::failed_with_message);
    EXPECT_EQ(errors(), messages({msg::CURVE_TEXT_LONG}));
    for (uint8_t b : storage) ASSERT_EQ(b, 0xEE);
}

TEST_F(CurveTransferTest, ThePreviewShowsTheCurveBeforeTheConfirmationAndEscSendsNothing) {
    write_curve("SI.CRV", curve_file_bytes(standard_inverse()));
    EXPECT_EQ(send('S', 1), 1);
    // The preview came first, then the question, then the result.
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 2),
              (std::vector<std::string>{"preview", question()}));
    std::string all;
    for (const std::string& row : preview) all += row + "\n";
    EXPECT_NE(all.find("05C00.02000.14"), std::string::npos) << all;
    // The samples run from 10.03 s at multiple 2 to one step short of 2.267 s at multiple 20; the
    // relay reads them back from their rates (1034 and 4549 at 60 Hz).
    EXPECT_NE(all.find(std::string(text::program_text(msg::PREVIEW_SHORTEST)) + " 2.281 s"), std::string::npos) << all;
    EXPECT_NE(all.find(std::string(text::program_text(msg::PREVIEW_LONGEST)) + " 10.04 s"), std::string::npos) << all;
    // The axes and their decades in code page 437, and the curve in block characters.
    EXPECT_NE(all.find("\xB4"), std::string::npos);
    EXPECT_NE(all.find("\xC0\xC2\xC4\xC4"), std::string::npos) << all;
    EXPECT_TRUE(all.find('\xDF') != std::string::npos || all.find('\xDC') != std::string::npos ||
                all.find('\xDB') != std::string::npos);

    // Esc at the preview: no question, nothing on the line.
    shown.clear();
    line.port.frames.clear();
    screen.push_key(keys::ENTER);
    screen.push_key(keys::ESC);
    EXPECT_EQ(send_curve_file(relay, curves, *group), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"preview"});
    EXPECT_TRUE(line.port.frames.empty());
}

TEST_F(CurveTransferTest, ACurveWhoseSamplesWouldWrapIsRefusedBeforeAnythingIsSent) {
    // IEC extremely inverse from multiple 1.1 to 40: its samples from 224 on are shorter than
    // 0.1583 s, the shortest a rate holds at 60 Hz.
    CurveFileContent content;
    content.number = 7;
    content.formula = true;
    content.exponent = 2;
    content.constant = 80;
    std::string error;
    ASSERT_TRUE(formula_points(2, 80, 1.1, 40, 20, content.points, error)) << error;
    write_curve("EI.CRV", curve_file_bytes(content));
    std::memset(curve_group_storage(), 0xA5, CURVE_TEXT_BYTES + CURVE_TABLE_BYTES);
    EXPECT_EQ(send(0, 1, false), 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].substr(0, std::strlen(text::program_text(msg::CURVE_OVERFLOW))),
              text::program_text(msg::CURVE_OVERFLOW));
    // The first sample that does not fit, its multiple and time, and the shortest time there is.
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(reasons[0].substr(0, 40), "Sample 224: M 22.89, t 0.1529 s < 0.1583");
    EXPECT_FALSE(asked());
    EXPECT_TRUE(line.port.frames.empty());
    for (size_t i = 0; i < CURVE_TEXT_BYTES + CURVE_TABLE_BYTES; ++i) ASSERT_EQ(curve_group_storage()[i], 0xA5);
}

}  // namespace
