// Information records as text lines: every kind of field in both modes, the code list, the
// columns the headings are laid over, and the pages of a printout.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/value_rules.h"
#include "message_names.h"
#include "records/record_text.h"
#include "records/screens/information_display.h"
#include "support/info_catalogue.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// The texts of the device and program catalogues, for code names and page headers.
class RecordText : public ::testing::Test {
protected:
    // The catalogues are globals that names and headers are looked up in, so they must be loaded
    // before a test body asks for text. A failed load is fatal here, and the framework then skips
    // the body.
    void SetUp() override {
        ASSERT_EQ(text::read_catalog(data_file("MSJKVXI.CMP"), text::device_catalog), text::CatalogLoad::ok);
        ASSERT_EQ(text::read_catalog(data_file("MSJPROGI.CMP"), text::program_catalog), text::CatalogLoad::ok);
    }
    // Emptied again so that later tests in the same process do not find texts they did not load
    // themselves.
    void TearDown() override {
        text::device_catalog = {};
        text::program_catalog = {};
    }
};

// A record kind of the items given, with room for `records` records.
struct Kind {
    // The record keeps raw pointers into these two vectors, so use a Kind where it was built: the
    // record in a copy would still point into the original's vectors.
    std::vector<InfoItemDescriptor> items;
    std::vector<uint8_t> storage;
    InfoRecord record{};
    Kind(std::vector<InfoItemDescriptor> list, uint16_t records = 1) : items(std::move(list)) {
        uint16_t size = 0;
        // A record is its items' wire sizes end to end, whatever their presence: sizes 4, 2 and 1
        // make 7 bytes, and a second record would start at offset 7.
        for (const InfoItemDescriptor& d : items) size = uint16_t(size + d.wire_size);
        storage.assign(size_t(size) * records, 0);
        record.variant = '*';
        record.title = 600;
        record.code = 'X';
        record.record_kind = 2;
        record.item_count = uint16_t(items.size());
        record.items = items.data();
        record.record_size = size;
        record.storage = storage.data();
        record.max_records = records;
        record.code_list = &EVENT_CODES;
    }
    // The offset is in bytes from the start of the first record, so a later record's fields need
    // its multiple of the record size added. The caller keeps offset plus length within the
    // storage.
    void put(size_t at, std::initializer_list<uint8_t> bytes) {
        std::memcpy(storage.data() + at, bytes.begin(), bytes.size());
    }
    void put_float(size_t at, float f) { std::memcpy(storage.data() + at, &f, 4); }
    // Formats the first record alone into fresh lines; at() throws if the formatter produced none,
    // so a missing line cannot pass as an empty one.
    std::string line(int mode) {
        RecordLines out;
        records_to_text(record, 1, mode, out);
        return out.lines.at(0);
    }
};

// The wire size covers the whole item, not one element, and need not equal the count: the time
// stamp has 7 elements in 8 bytes because its last one takes two.
InfoItemDescriptor item(uint8_t kind, uint16_t count, uint16_t wire_size, uint16_t presence = 1, uint16_t label = 605) {
    return InfoItemDescriptor{label, presence, kind, count, wire_size, nullptr, nullptr, nullptr};
}

// Each field brings its own trailing comma: 6 + 1 for the real, 3 + 1 for the word and 2 + 1 for
// the code in hex give the 14 characters.
TEST_F(RecordText, ARealAWordAndACodeMakeAFourteenCharacterFileLine) {
    Kind k({item(1, 1, 4), item(3, 1, 2), item(15, 1, 1)});
    k.put_float(0, 1.5f);
    k.put(4, {7, 0});
    k.put(6, {0x2A});
    std::string line = k.line(RECORD_TEXT_FILE);
    EXPECT_EQ(line, "  1.50,  7,2A,");
    EXPECT_EQ(line.size(), 14u);
}

// The real and its space fill columns 0 to 6 and the word and its space 7 to 10, so the code
// starts at 11. The padding expression needs a name of at most twenty characters.
TEST_F(RecordText, OnTheScreenTheCodeIsNamedPaddedToTwentyAndColoursItsLine) {
    Kind k({item(1, 1, 4), item(3, 1, 2), item(15, 1, 1)});
    k.put_float(0, 1.5f);
    k.put(4, {7, 0});
    k.put(6, {0x2A});
    RecordLines out;
    records_to_text(k.record, 1, RECORD_TEXT_SCREEN, out);
    std::string reset = text::device_text(device_msg::EVENT_CODE_RESET);
    EXPECT_EQ(out.lines[0], "  1.50   7 " + reset + std::string(20 - reset.size(), ' ') + " ");
    EXPECT_EQ(out.colours[0], 22);
    EXPECT_EQ(out.width, out.lines[0].size());
    EXPECT_EQ(out.columns, (std::vector<int>{0, 7, 11}));
}

TEST_F(RecordText, EachKindOfFieldInBothModes) {
    struct Case {
        const char* what;
        InfoItemDescriptor item;
        std::vector<uint8_t> bytes;
        const char* file;
        const char* screen;
    };
    // Multi-byte values are stored low byte first: 0x39, 0x30 is 0x3039, or 12345, and 0x7B, 0 is
    // 123 milliseconds. A comma or NUL inside a text becomes a space in the file line, so that
    // commas there only separate fields. Items without text leave out their separator as well.
    const Case cases[] = {
        {"missing real", item(1, 1, 4), {0xFF, 0xFF, 0xFF, 0xFF}, "*******,", "******* "},
        {"real alias", item(20, 1, 4), {0, 0, 0x20, 0xC1}, "-10.00,", "-10.00 "},
        {"long", item(2, 1, 4), {0x39, 0x30, 0, 0}, "12345,", "12345 "},
        {"short long", item(2, 1, 4), {7, 0, 0, 0}, "   7,", "   7 "},
        {"negative word", item(3, 1, 2), {0xFB, 0xFF}, " -5,", " -5 "},
        {"two characters", item(4, 2, 2), {'A', 'b'}, "A,b,", "A b "},
        {"a comma in a text", item(21, 2, 2), {',', 'x'}, " ,x,", ", x "},
        {"a NUL in a text", item(4, 1, 1), {0}, " ,", "  "},
        {"bytes", item(12, 2, 2), {5, 250}, "  5,250,", "  5 250 "},
        {"byte alias", item(19, 1, 1), {9}, "  9,", "  9 "},
        {"date in stored order", item(13, 3, 3), {12, 5, 97}, "12/05/97,", "12/05/97 "},
        {"date of two bytes", item(13, 2, 2), {12, 5}, "12/05,", "12/05 "},
        {"date of one byte", item(13, 1, 1), {12}, "", ""},
        {"time of two bytes", item(14, 2, 2), {10, 20}, "10:20,", "10:20 "},
        {"time of four bytes", item(14, 4, 4), {10, 20, 30, 5}, "10:20:30.05,", "10:20:30.05 "},
        {"date and time", item(16, 7, 7), {12, 5, 97, 10, 20, 30, 5}, "12/05/97,10:20:30.05,", "12/05/97 10:20:30.05 "},
        {"time stamp",
         item(23, 7, 8),
         {12, 5, 97, 10, 20, 30, 0x7B, 0},
         "12/05/97,10:20:30.123,",
         "12/05/97 10:20:30.123 "},
        {"unknown code", item(22, 1, 1), {0x07}, "07,", "(null)               "},
        {"bit list: no text", item(5, 1, 1), {0x0F}, "", ""},
        {"kind 24: no text", item(24, 1, 4), {1, 0, 0, 0}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kind k({c.item});
        k.storage = c.bytes;
        // Assigning the case's bytes may move the vector's buffer, so the record has to be pointed
        // at it again before formatting.
        k.record.storage = k.storage.data();
        EXPECT_EQ(k.line(RECORD_TEXT_FILE), c.file);
        EXPECT_EQ(k.line(RECORD_TEXT_SCREEN), c.screen);
    }
}

// The fourth item has presence 0: its byte, 99, shows in neither line but is still stepped over,
// so the word after it reads 4, 0. On the screen each shown byte takes four characters, which puts
// the third item at 4 and the last at 8.
TEST_F(RecordText, AFileOnlyItemIsInTheFileLineAloneAndTheFieldsAfterItKeepTheirBytes) {
    Kind k({item(12, 1, 1), item(12, 1, 1, PRESENCE_FILE_ONLY), item(12, 1, 1), item(12, 1, 1, 0), item(3, 1, 2)});
    k.put(0, {1, 2, 3, 99, 4, 0});
    EXPECT_EQ(k.line(RECORD_TEXT_FILE), "  1,  2,  3,  4,");
    RecordLines out;
    records_to_text(k.record, 1, RECORD_TEXT_SCREEN, out);
    EXPECT_EQ(out.lines[0], "  1   3   4 ");
    // No column for the hidden item or the unused slot; the others where their fields start.
    EXPECT_EQ(out.columns, (std::vector<int>{0, NO_COLUMN, 4, NO_COLUMN, 8}));
}

TEST_F(RecordText, RecordsFollowOneAnotherAndTheWidthIsTheLongestLine) {
    // Several elements in one item: the next item's column is where its field starts.
    Kind k({item(4, 3, 3), item(3, 1, 2)}, 3);
    k.put(0, {'a', 'b', 'c', 1, 0, 'd', 'e', 'f', 0x10, 0x27, 'g', 'h', 'i', 2, 0});
    RecordLines out;
    // A leftover width smaller than the lines, to show that it does not survive the call.
    out.width = 3;
    records_to_text(k.record, 3, RECORD_TEXT_SCREEN, out);
    EXPECT_EQ(out.lines, (std::vector<std::string>{"a b c   1 ", "d e f 10000 ", "g h i   2 "}));
    EXPECT_EQ(out.width, 12u);
    EXPECT_EQ(out.columns, (std::vector<int>{0, 6}));
    // More records than the storage holds are cut to it.
    records_to_text(k.record, 9, RECORD_TEXT_FILE, out);
    // The same output object is used again, so three lines also shows that the earlier ones were
    // replaced and not added to.
    EXPECT_EQ(out.lines.size(), 3u);
}

// The colour is written only when an entry is found, so a caller must set a default first. A kind
// without a code list behaves like one whose list lacks the code.
TEST_F(RecordText, CodesAreFoundInTheKindsList) {
    InfoRecord kind{};
    kind.code_list = &EVENT_CODES;
    uint16_t colour = 0;
    EXPECT_STREQ(code_text(0x02, &colour, kind), text::device_text(device_msg::EVENT_CODE_PICKUP));
    EXPECT_EQ(colour, 21);
    colour = 5;
    EXPECT_EQ(code_text(0x03, &colour, kind), nullptr);
    EXPECT_EQ(colour, 5) << "the colour stays when the code has no entry";
    kind.code_list = nullptr;
    EXPECT_EQ(code_text(0x01, &colour, kind), nullptr);
}

// Day and month are padded to two digits, and the century is dropped: 2026 gives 26 and 1999 gives
// 99.
TEST_F(RecordText, TodayIsDayMonthAndTwoDigitsOfTheYear) {
    EXPECT_EQ(today_text(os::Date{3, 7, 2026}), "03/07/26");
    EXPECT_EQ(today_text(os::Date{31, 12, 1999}), "31/12/99");
}

// Numbering starts at 0, so n lines end with "line n-1". They carry no line ends; the printout
// adds those.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("line " + std::to_string(i));
    return lines;
}

size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// A form feed follows the 55th line of a page and another closes the printout, but a header
// appears only when a line is left to go under it. So 55 lines give one header and two form feeds,
// while 56 give two of each.
TEST_F(RecordText, PagesHoldFiftyFiveLinesUnderTheirHeader) {
    PrintHeader header{"KVX1201A", 3};
    const std::string head1 = std::string(text::program_text(msg::PRINT_MODEL)) + " KVX1201A \r\n" +
                              text::program_text(msg::PRINT_RELAY) + " 3 \r\n" + text::program_text(msg::PRINT_DATE) +
                              " 03/07/26\r\n" + text::program_text(msg::PRINT_PAGE) + " 1\r\n";
    struct Case {
        int lines;
        size_t pages;
        const char* ending;
    };
    for (Case c : {Case{24, 1, "line 23\r\n\f"}, Case{56, 2, "line 55\r\n\f"}, Case{55, 1, "line 54\r\n\f\f"}}) {
        SCOPED_TRACE(c.lines);
        std::string out = page_text(numbered(c.lines), nullptr, nullptr, header, "03/07/26");
        EXPECT_EQ(out.substr(0, head1.size()), head1);
        EXPECT_EQ(count_of(out, std::string(text::program_text(msg::PRINT_PAGE)) + " "), c.pages);
        EXPECT_EQ(count_of(out, "\f"), c.lines == 55 ? 2u : c.pages);
        EXPECT_EQ(out.substr(out.size() - std::strlen(c.ending)), c.ending);
        // This count is right only while no header text contains "line " itself.
        EXPECT_EQ(count_of(out, "line "), size_t(c.lines));
    }
    // The second page of 56 lines: right after the first page's form feed, its header, the one
    // line left and the final form feed.
    std::string out = page_text(numbered(56), nullptr, nullptr, header, "03/07/26");
    // The first header ends in "1" and a two-character line end; cutting those three characters
    // lets the page number be replaced.
    std::string head2 = head1.substr(0, head1.size() - 3) + "2\r\n";
    EXPECT_EQ(out.substr(out.find("line 54\r\n")), "line 54\r\n\f" + head2 + "line 55\r\n\f");
    EXPECT_EQ(page_text({}, nullptr, nullptr, header, "03/07/26"), "") << "no lines, no pages";
}

// Sixty lines split into 55 and 5, hence two headings. The title stands where the model label
// otherwise goes, and a bare newline sets the headings off from the page number.
TEST_F(RecordText, TheListPrintoutPutsTheTitleAndTheHeadingsUnderEveryHeader) {
    std::string headings = "Event   Date";
    std::string out = page_text(numbered(60), "Events", &headings, PrintHeader{"KVX1201A", 9}, "01/02/03");
    // The title line is 19 characters with its line end, so the twentieth is the first letter of
    // the relay label, showing that nothing comes between them.
    EXPECT_EQ(out.substr(0, 20),
              "Events  KVX1201A \r\n" + std::string(text::program_text(msg::PRINT_RELAY)).substr(0, 1));
    EXPECT_EQ(count_of(out, "\n" + headings + "\r\n"), 2u);
    EXPECT_NE(out.find(std::string(text::program_text(msg::PRINT_PAGE)) + " 1\r\n\n" + headings + "\r\nline 0\r\n"),
              std::string::npos);
}

}  // namespace

namespace {

// For reals the minimum picks the decimals: 0.1 gets three, 2 gets two, and zero or no rule gives
// "%.2f" without a width. For whole numbers the width is the digits of the maximum, as 500 gives
// 3, and a missing rule gives 1.
TEST(RecordValueFormat, IsTheGroupFormatWithAThirdDecimalInTheSameWidth) {
    const RealRule zero_min{0, 0, 999.99f, 0, 0, nullptr, nullptr, 0};
    const RealRule small_min{0, 0.1f, 99, 0, 0, nullptr, nullptr, 0};
    const RealRule large_min{0, 2, 90, 0, 0, nullptr, nullptr, 0};
    const LongRule long_rule{0, 0, 99999, 0, 0, nullptr, nullptr, 0};
    const WordRule word_rule{0, 0, 500, 0, 0, nullptr, nullptr, 0};
    const ByteRule byte_rule{0, 0, 60, 0, 0, nullptr, nullptr, 0};
    struct Case {
        int kind;
        const void* rule;
        const char* format;
    };
    // The order matters at the end: the word without a rule comes last, and the check after the
    // loop expects its "%1d" to be still in place.
    const Case cases[] = {
        {KIND_REAL, &zero_min, "%.2f"}, {KIND_REAL, &small_min, "%5.3f"}, {KIND_REAL, &large_min, "%5.2f"},
        {KIND_REAL, nullptr, "%.2f"},   {KIND_LONG, &long_rule, "%5ld"},  {KIND_WORD, &word_rule, "%3d"},
        {KIND_BYTE, &byte_rule, "%2d"}, {KIND_WORD, nullptr, "%1d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // The item's last pointer is declared as an option list but carries the rule for numeric
        // kinds, hence the cast; the kind tells which rule type is behind it.
        InfoItemDescriptor item{605, 1,       uint8_t(c.kind), 1,
                                4,   nullptr, nullptr,         static_cast<const OptionEntry*>(c.rule)};
        EXPECT_STREQ(record_value_format(c.kind, item), c.format);
    }
    // Another kind leaves the last format as it was.
    InfoItemDescriptor text{605, 1, KIND_TEXT, 1, 1, nullptr, nullptr, nullptr};
    EXPECT_STREQ(record_value_format(KIND_TEXT, text), "%1d");
}

}  // namespace
