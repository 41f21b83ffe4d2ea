// One value-to-text for every front end: each kind of value as the group display, a record's
// view and the lists (the write's changes, the journal, the shell program) show it, and what a
// front end knows beside the bytes (not known, outside its rule) in place of the value.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/value_rules.h"
#include "catalogue/value_text.h"
#include "message_names.h"
#include "model/screens/model_selection.h"
#include "support/paths.h"
#include "text/catalog.h"

namespace {

// Checks the text made from a value's raw bytes, in three layouts. Most tests fill a table of
// TextCase rows, and check() passes the shape and bytes of each row to value_text once per layout.
// That form sees only the shape and the bytes, so it formats a value without judging it. The last
// test uses the form that takes a group and an item, where options add the rule check and the
// unknown mark, and where the displays read the catalogue's shared storage. Option labels come
// from the message catalogues, which the fixture loads before each test.
class ValueText : public ::testing::Test {
protected:
    void SetUp() override {
        cd.emplace(std::filesystem::path(testing_support::data_file("MSJPROGI.CMP")).parent_path().string());
        // The call names only a language, so the change of directory comes first. A failure here
        // is fatal and keeps the test body from running against missing labels.
        ASSERT_TRUE(text::load_catalogs('I').ok());
    }
    std::optional<testing_support::ChangeDir> cd;
};

// A value's bytes and its text in each layout; nullptr: that layout draws nothing of it.
struct TextCase {
    const char* name;
    ValueShape shape;
    std::vector<uint8_t> bytes;
    // An empty string is not the same as nullptr: it expects a text with nothing in it, as the
    // displays give for an option code beyond its table.
    const char* group_display;
    const char* record_display;
    const char* list;
};

void check(const TextCase& c) {
    SCOPED_TRACE(c.name);
    const std::pair<ValueLayout, const char*> layouts[] = {
        {ValueLayout::group_display, c.group_display},
        {ValueLayout::record_display, c.record_display},
        {ValueLayout::list, c.list},
    };
    for (auto [layout, expected] : layouts) {
        SCOPED_TRACE(int(layout));
        std::optional<std::string> text = value_text(c.shape, c.bytes, layout);
        if (!expected)
            EXPECT_FALSE(text) << *text;
        else
            EXPECT_EQ(text.value_or("<none>"), expected);
    }
}

std::vector<uint8_t> real_bytes(float f) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &f, 4);
    return b;
}

// Low byte first: -5 is 0xFFFB and gives FB FF.
std::vector<uint8_t> word_bytes(int16_t w) { return {uint8_t(w & 0xFF), uint8_t(uint16_t(w) >> 8)}; }

const RealRule WIDE_REAL = {0, 2.0f, 90.0f, 15.0f, 0, nullptr, nullptr, 0};
const RealRule FINE_REAL = {0, 0.1f, 90.0f, 1.0f, 0, nullptr, nullptr, 0};
const WordRule WORD_RULE = {0, 10, 500, 10, 0, nullptr, nullptr, 0};
const LongRule LONG_RULE = {0, 0, 100000, 0, 0, nullptr, nullptr, 0};
const ByteRule BYTE_RULE = {0, 0, 60, 0, 0, nullptr, nullptr, 0};

TEST_F(ValueText, NumbersTakeTheirRulesFormatWhoseWidthOnlyTheDisplaysKeep) {
    // The padding in these rows fits the digits of the rule's maximum: 90.00 takes five columns,
    // 500 three, 100000 six and 60 two. With the third decimal the record's view stays at five
    // columns, so 1.500 just fills it. Several values break their rule (1.5 is below 2, 7 below
    // 10) and are still shown, since the rule serves only for the format here.
    const TextCase cases[] = {
        {"a real in its rule's two decimals", {KIND_REAL, 1, &WIDE_REAL}, real_bytes(1.5f), " 1.50", " 1.50", "1.50"},
        {"a real whose rule allows small values: a third decimal, one column wider on the group display",
         {KIND_REAL, 1, &FINE_REAL},
         real_bytes(1.5f),
         " 1.500",
         "1.500",
         "1.500"},
        {"a real without a rule", {KIND_REAL, 1, nullptr}, real_bytes(4.9f), "4.90", "4.90", "4.90"},
        {"a real the relay did not measure, on a record's view",
         {KIND_REAL, 1, &WIDE_REAL},
         {0xFF, 0xFF, 0xFF, 0xFF},
         " -nan",
         "*******",
         "-nan"},
        {"a real of two bytes: none on the displays, its bytes in a list",
         {KIND_REAL, 1, &WIDE_REAL},
         {0x01, 0x02},
         nullptr,
         nullptr,
         "01 02"},
        {"a word", {KIND_WORD, 1, &WORD_RULE}, word_bytes(7), "  7", "  7", "7"},
        {"a negative word", {KIND_WORD, 1, &WORD_RULE}, word_bytes(-5), " -5", " -5", "-5"},
        {"a long", {KIND_LONG, 1, &LONG_RULE}, {0x39, 0x30, 0, 0}, " 12345", " 12345", "12345"},
        {"a byte", {KIND_BYTE, 1, &BYTE_RULE}, {5}, " 5", " 5", "5"},
        {"a byte without a rule", {KIND_BYTE, 1, nullptr}, {200}, "200", "200", "200"},
    };
    for (const TextCase& c : cases) check(c);
}

TEST_F(ValueText, OptionsReadAsTheirLabelsAndAnOptionThatDoesNotStandAsNothingOrItsBytes) {
    // Entry 0 of the padded table is the catalogue's label of the frequency item, blanks and all.
    static const OptionEntry PADDED[] = {{160, 160, 30}, {0, 0, 0}};
    // One-of-eight tables run from the top bit down: bit n takes entry 7 - n, so the label must
    // sit in entry 7 for the value 0x01 to find it.
    static const OptionEntry PADDED_EIGHT[8] = {{}, {}, {}, {}, {}, {}, {}, {160, 160, 30}};
    const std::string padded = text::device_text(device_msg::SYSTEM_FREQUENCY);
    // Without a trailing blank in the catalogue's label, the padded cases below would pass and
    // prove nothing about trimming.
    ASSERT_EQ(padded.back(), ' ');
    // In a list, a value that picks no entry (code 2, or 0x03 with two bits set) falls back to its
    // bytes, but 0x04, which picks an entry without a label, stays empty. 0xFF also has more than
    // one bit set, so it needs its own test ahead of the single-bit rule.
    const TextCase cases[] = {
        {"an option code", {KIND_OPTION, 1, nullptr, options_g0}, {1, 0}, "60 Hz", "60 Hz", "60 Hz"},
        {"an option code beyond its table", {KIND_OPTION, 1, nullptr, options_g0}, {2, 0}, "", "", "02 00"},
        {"an option without a table", {KIND_OPTION, 1, nullptr, nullptr}, {0, 0}, "", "", "00 00"},
        {"a padded option label: the lists take the blanks away",
         {KIND_OPTION, 1, nullptr, PADDED},
         {0, 0},
         padded.c_str(),
         padded.c_str(),
         "System frequency"},
        {"one of eight: bit 0 names the last entry",
         {KIND_ONE_OF_EIGHT, 1, nullptr, options_p5},
         {0x01, 0},
         "Out of service",
         "Out of service",
         "Out of service"},
        {"one of eight: the bracketed tail is dropped, on the displays with the blank before it",
         {KIND_ONE_OF_EIGHT, 1, nullptr, options_p15},
         {0x40, 0},
         "Normal inverse",
         "Normal inverse",
         "Normal inverse"},
        {"one of eight of 0xFF: not set",
         {KIND_ONE_OF_EIGHT, 1, nullptr, options_p5},
         {0xFF, 0},
         "(not set)",
         "(not set)",
         "(not set)"},
        {"one of eight of two bits: no choice",
         {KIND_ONE_OF_EIGHT, 1, nullptr, options_p5},
         {0x03, 0},
         "",
         "",
         "03 00"},
        {"one of eight whose entry has no label", {KIND_ONE_OF_EIGHT, 1, nullptr, options_p5}, {0x04, 0}, "", "", ""},
        {"one of eight of a padded label",
         {KIND_ONE_OF_EIGHT, 1, nullptr, PADDED_EIGHT},
         {0x01, 0},
         padded.c_str(),
         padded.c_str(),
         "System frequency"},
    };
    for (const TextCase& c : cases) check(c);
    // The helper cuts at the bracket and leaves the blank before it; option_text takes that blank
    // away as well.
    EXPECT_EQ(option_text_before_bracket("Very inverse [VI]"), "Very inverse ");
    EXPECT_EQ(option_text(KIND_ONE_OF_EIGHT, {0, 0, 416}, ValueLayout::group_display), "Normal inverse");
}

TEST_F(ValueText, BitsTextsDatesAndTimes) {
    // The count decides how the bytes are read. Three date bytes are year, month, day, so 97, 5,
    // 12 gives 12/05/97, while two are day, month. The fourth byte of a time is signed: 200 - 256
    // gives -56, and the fifth is not shown.
    const TextCase cases[] = {
        {"bits: the displays show the first byte, a list every byte of the item",
         {KIND_BITS, 2},
         {0x81, 0x02},
         "10000001",
         "10000001",
         "1000000100000010"},
        {"a bit list", {KIND_BIT_LIST, 1}, {0x40}, "01000000", "01000000", "01000000"},
        {"a text up to its terminator", {KIND_TEXT, 6}, {'A', 'B', 'C', 0, 'x', 'y'}, "ABC", "ABC", "ABC"},
        {"a text without a terminator: its count on the displays, the item's bytes in a list",
         {KIND_TEXT, 3},
         {'A', 'B', 'C', 'D'},
         "ABC",
         "ABC",
         "ABCD"},
        {"a text of one character: a blank after it on the displays", {KIND_TEXT, 1}, {'x'}, "x ", "x ", "x"},
        {"a date of three bytes", {KIND_DATE, 3}, {97, 5, 12}, "12/05/97", "12/05/97", "61 05 0C"},
        {"a date of two bytes", {KIND_DATE, 2}, {12, 5}, "12/05", "12/05", "0C 05"},
        {"a date of one byte", {KIND_DATE, 1}, {12}, nullptr, nullptr, "0C"},
        {"a date shorter than its count", {KIND_DATE, 3}, {97, 5}, nullptr, nullptr, "61 05"},
        {"a time of five bytes",
         {KIND_TIME, 5},
         {10, 20, 30, 200, 0},
         "10:20:30.-56",
         "10:20:30.-56",
         "0A 14 1E C8 00"},
        {"a time of four bytes", {KIND_TIME, 4}, {1, 2, 3, 4}, "01:02:03.04", "01:02:03.04", "01 02 03 04"},
        {"a time of two bytes", {KIND_TIME, 2}, {1, 2}, "01:02", "01:02", "01 02"},
        {"a kind without a text: its first eight bytes in a list",
         {7, 1},
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         nullptr,
         nullptr,
         "01 02 03 04 05 06 07 08"},
        {"no bytes", {KIND_WORD, 1, &WORD_RULE}, {}, nullptr, nullptr, nullptr},
    };
    for (const TextCase& c : cases) check(c);
}

TEST_F(ValueText, TextsAndStatusBitsOfTheirBytes) {
    const std::vector<uint8_t> texts = {'a', 'b', 0, 'c', 0, 'd', 'e'};
    EXPECT_EQ(texts_of(texts, 2), (std::vector<std::string>{"ab", "c"}));
    // The count is an upper limit: five texts are asked for and three come back, with no empty
    // ones added.
    EXPECT_EQ(texts_of(texts, 5), (std::vector<std::string>{"ab", "c", "de"}));  // the last ends with the bytes
    // D1's table names bits 0, 1, 2, 4 and 5 of the first byte.
    const std::vector<uint8_t> status = {0x11, 0x00};
    // The result has one element for each named bit, so its index is not the bit number: bit 3 has
    // no name, and bits[3] is bit 4. 0x11 sets bits 0 and 4. Here bit n takes entry n, the reverse
    // of a one-of-eight table.
    std::vector<StatusBit> bits = status_bits({KIND_STATUS_BITS, 2, nullptr, options_d1}, status);
    ASSERT_EQ(bits.size(), 5u);
    EXPECT_EQ(bits[0].entry, &options_d1[0]);
    EXPECT_TRUE(bits[0].set);
    EXPECT_FALSE(bits[1].set);
    EXPECT_EQ(bits[3].entry, &options_d1[4]);
    EXPECT_TRUE(bits[3].set);
    EXPECT_TRUE(status_bits({KIND_STATUS_BITS, 2, nullptr, nullptr}, status).empty());
}

// An item of a group: what a front end knows beside the bytes takes the value's place.
TEST_F(ValueText, AnItemOfAGroupUnknownOrOutsideItsRuleIsNeverShownAsANumber) {
    GroupRecord& p = *find_group('P');
    apply_group_defaults(p, "KVX1201A");
    std::vector<uint8_t> block(p.storage, p.storage + p.size);
    const uint16_t big = 60000;
    std::memcpy(block.data() + 6, &big, 2);  // item 2, the instantaneous delay: 10 to 500
    const ItemDescriptor& delay = p.items[2];
    auto text = [&](ValueTextOptions o, std::span<const uint8_t> b) {
        return value_text(p, delay, b, o).value_or("<none>");
    };
    // 60000 does not fit a signed word: 60000 - 65536 = -5536.
    EXPECT_EQ(text({}, block), "-5536") << "read as the word its bytes make, without the check";
    EXPECT_EQ(text({ValueLayout::list, false, true, "KVX1201A"}, block), "60000 (0xEA60)");
    EXPECT_EQ(text({ValueLayout::list, false, true, "KVX1201A", true}, block),
              "60000 (0xEA60) above its rule 10 / 500");
    // The unknown mark wins over the rule check, although the block still holds 60000.
    EXPECT_EQ(text({ValueLayout::list, true, true, "KVX1201A"}, block), "unknown");
    EXPECT_EQ(text({}, {}), "") << "a block that does not hold the item";
    // The displays read the storage, whatever block they are given.
    const uint16_t fine = 40;
    std::memcpy(delay.value, &fine, 2);
    // The block still holds 60000, so 40 can only come from the storage; it is padded to the three
    // columns of 500.
    EXPECT_EQ(text({ValueLayout::group_display, false, true, "KVX1201A"}, block), " 40");
    std::memcpy(delay.value, &big, 2);
    EXPECT_EQ(text({ValueLayout::group_display, false, true, "KVX1201A"}, {}), "60000 (0xEA60)");
    EXPECT_EQ(text({ValueLayout::group_display, true, true, "KVX1201A"}, {}), "unknown");
    // The storage belongs to the catalogue and outlives this test, so the 60000 must not stay
    // there for a later one.
    apply_group_defaults(p, "KVX1201A");
}

}  // namespace
