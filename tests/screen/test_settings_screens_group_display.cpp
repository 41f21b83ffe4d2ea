// The value display of a group on the headless screen, in the settings window.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "catalogue/records.h"
#include "catalogue/value_rules.h"
#include "kit/headless.h"
#include "message_names.h"
#include "screen/window_library.h"
#include "settings/relay_copies.h"
#include "settings/screens/group_display.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// Labels 40 to 43 of the device catalogue stand at rows 5 to 8, column 3: the display draws them
// one row higher, on rows 4 to 7 of the window (at the screen's top-left corner).
constexpr int LABEL = device_msg::PHASE_PICKUP;

class GroupDisplayScreen : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        text::load_catalogs('I');
        window = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "entrada.win"));
    }
    void TearDown() override {
        window.reset();
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    GroupRecord group_of(ItemDescriptor* items, uint16_t count) {
        return GroupRecord{'*', 22, 'T', 0, 'A', 1, 1, 1, {0}, count, items, 0, nullptr, 0, 0};
    }
    int label_row(int label) {
        int row;
        text::device_text(label, &row);
        return row - 1;
    }
    // The value that follows the label and its blank.
    std::string value_after(int label, int width) {
        int row, col;
        const char* text = text::device_text(label, &row, &col);
        return screen.text(row - 1, col + int(std::strlen(text)) + 1, width);
    }
    uint8_t value_attr(int label, int offset = 0) {
        int row, col;
        const char* text = text::device_text(label, &row, &col);
        return screen.cell(row - 1, col + int(std::strlen(text)) + 1 + offset).attr;
    }
    kit::HeadlessBackend screen;
    std::unique_ptr<ChangeDir> cd;
    kit::OwnedWindow window;
    GroupDisplay display;
};

TEST_F(GroupDisplayScreen, NumbersFollowTheirRulesAndAnEmptySlotLeavesTheOthersInPlace) {
    float measured = 12.5f, dial = 7.25f;
    int16_t delay = 7;
    ItemDescriptor items[] = {
        {KIND_REAL, 3, 1, 2, &measured, &measurement_rule, nullptr, nullptr, 40, 0, 0, 0},
        {KIND_REAL, 3, 1, 2, &dial, &rule_p3, nullptr, nullptr, 41, 1, 0, 0},
        {KIND_WORD, 0, 1, 2, &delay, &rule_p2, nullptr, nullptr, 42, 2, 0, 0},
        {KIND_WORD, 3, 1, 2, &delay, &rule_p2, nullptr, nullptr, 43, 3, 0, 0},
    };
    GroupRecord g = group_of(items, 4);
    EXPECT_EQ(display.show(g, window, "KVX1*0*A", 'C'), 1);
    EXPECT_EQ(value_after(40, 6), "12.50 ");
    EXPECT_EQ(value_attr(40), kit::colour_attribute(17));
    EXPECT_EQ(value_after(41, 7), " 7.250 ");  // six columns
    EXPECT_EQ(value_attr(41, 5), kit::colour_attribute(17));
    EXPECT_EQ(screen.text(label_row(42), 1, 78), std::string(78, ' '));  // presence 0: nothing
    EXPECT_EQ(value_after(43, 4), "  7 ");                               // its own place, "%3d"
    EXPECT_EQ(screen.text(0, 2, 30), " Protection settings KVX1*0*A ");
    EXPECT_EQ(screen.text(0, 65, 13), " Telvara 3.0 ");
    // A monochrome display draws values in colour 24.
    display.show(g, window, "KVX1*0*A", 'M');
    EXPECT_EQ(value_attr(40), kit::colour_attribute(24));
}

struct TextCase {
    const char* name;
    uint16_t kind;
    uint16_t count;
    uint8_t bytes[5];
    const char* shown;  // nullptr: the item is not drawn, label included
};

// A one-of-eight table: option 0 has a bracketed tail, option 7 none.
const OptionEntry one_of_eight[8] = {{160, 160, 410}, {160, 160, 0}, {160, 160, 0}, {160, 160, 0},
                                     {160, 160, 0},   {160, 160, 0}, {160, 160, 0}, {160, 160, 401}};

TEST_F(GroupDisplayScreen, ValueTextsOfDatesTimesOptionsAndCharacters) {
    const TextCase cases[] = {
        {"date of three bytes", KIND_DATE, 3, {97, 5, 12}, "12/05/97"},
        {"date of two bytes", KIND_DATE, 2, {12, 5}, "12/05"},
        {"date of one byte", KIND_DATE, 1, {12}, nullptr},
        {"time of five bytes", KIND_TIME, 5, {10, 20, 30, 200, 0}, "10:20:30.-56"},
        {"time of four bytes", KIND_TIME, 4, {10, 20, 30, 5}, "10:20:30.05"},
        {"time of three bytes", KIND_TIME, 3, {10, 20, 30}, "10:20:30"},
        {"time of six bytes: its first three", KIND_TIME, 6, {10, 20, 30, 40, 50}, "10:20:30"},
        {"time of two bytes: what it holds", KIND_TIME, 2, {10, 20}, "10:20"},
        {"time of no bytes: its label alone", KIND_TIME, 0, {10, 20, 30}, ""},
        {"one-of-eight 0xFF", KIND_ONE_OF_EIGHT, 1, {0xFF}, "(not set)"},
        {"one-of-eight lowest bit", KIND_ONE_OF_EIGHT, 1, {0x01}, "In service"},
        {"one-of-eight highest bit", KIND_ONE_OF_EIGHT, 1, {0x80}, "Definite time"},
        {"one-of-eight several bits", KIND_ONE_OF_EIGHT, 1, {0x81}, ""},
        {"option number", KIND_OPTION, 1, {1}, "60 Hz"},
        {"option beyond the list", KIND_OPTION, 1, {9}, ""},
        {"bits", KIND_BITS, 1, {0xA5}, "10100101"},
        {"one character", KIND_TEXT, 1, {'Q'}, "Q "},
        {"text", KIND_TEXT, 4, {'A', 'B', 'C', 'D'}, "ABCD"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit::clear_window(window);
        uint8_t value[8] = {};
        std::memcpy(value, c.bytes, 5);
        const void* options = c.kind == KIND_OPTION ? static_cast<const void*>(options_g0) : one_of_eight;
        ItemDescriptor item{c.kind, 3, c.count, c.count, value, options, nullptr, nullptr, LABEL, 0, 0, 0};
        GroupRecord g = group_of(&item, 1);
        display.show(g, window, "KVX1*0*A", 'C');
        if (!c.shown) {
            EXPECT_EQ(screen.text(label_row(LABEL), 1, 78), std::string(78, ' '));
            continue;
        }
        int width = int(std::strlen(c.shown));
        int row, col;
        std::string label = text::device_text(LABEL, &row, &col);
        EXPECT_EQ(screen.text(row - 1, col, int(label.size()) + 1 + width + 1), label + " " + c.shown + " ");
        for (int k = 0; k < width; ++k) EXPECT_EQ(value_attr(LABEL, k), kit::colour_attribute(17)) << "cell " << k;
        EXPECT_NE(value_attr(LABEL, width), kit::colour_attribute(17));
    }
}

// Every drawing writes over the last one: a shorter value must not leave the tail of a longer
// one beside it (the settings menu after an edit, the monitor read after read).
TEST_F(GroupDisplayScreen, ARedrawLeavesNothingOfALongerValueBehind) {
    float measured = 100.0f;
    ItemDescriptor number{KIND_REAL, 3, 1, 2, &measured, &measurement_rule, nullptr, nullptr, LABEL, 0, 0, 0};
    GroupRecord g = group_of(&number, 1);
    display.show(g, window, "KVX1*0*A", 'C');
    measured = 9.98f;
    display.show(g, window, "KVX1*0*A", 'C');
    EXPECT_EQ(value_after(LABEL, 7), "9.98   ");

    uint8_t choice[2] = {0x80};  // "Definite time", then "In service"
    ItemDescriptor option{KIND_ONE_OF_EIGHT, 3, 1, 1, choice, one_of_eight, nullptr, nullptr, LABEL, 0, 0, 0};
    g = group_of(&option, 1);
    kit::clear_window(window);
    display.show(g, window, "KVX1*0*A", 'C');
    choice[0] = 0x01;
    display.show(g, window, "KVX1*0*A", 'C');
    EXPECT_EQ(value_after(LABEL, 14), "In service    ");
    // The blanks after it are the window's, not the value's colour.
    EXPECT_NE(value_attr(LABEL, 10), kit::colour_attribute(17));
}

// The tail is blanked up to what the value took last time, even where that was wider than its
// rule allows (a value the relay or a file gave that no range check stopped).
TEST_F(GroupDisplayScreen, AValueWiderThanItsRuleLeavesNothingBehindWhenShorterOneFollows) {
    const struct {
        const RealRule* rule;
        float first, second;
        const char* shown;
    } cases[] = {
        {&rule_p0, 1234.5f, 15.0f, "15.00   "},           // "%5.2f"
        {&measurement_rule, 1638.38f, 5.0f, "5.00    "},  // "%.2f"
        {&rule_p3, 123456.0f, 7.25f, " 7.250     "},      // "%6.3f"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        kit::clear_window(window);
        display.forget();
        float value = c.first;
        ItemDescriptor item{KIND_REAL, 3, 1, 4, &value, c.rule, nullptr, nullptr, LABEL, 0, 0, 0};
        GroupRecord g = group_of(&item, 1);
        display.show(g, window, "KVX1*0*A", 'C');
        value = c.second;
        display.show(g, window, "KVX1*0*A", 'C');
        EXPECT_EQ(value_after(LABEL, int(std::strlen(c.shown))), c.shown);
    }
    // A text list's element and a status bit's text the same way.
    alignas(4) uint8_t storage[12] = {'L', 'O', 'N', 'G', 'E', 'R', 0, 'A', 'B', 0};
    ItemDescriptor texts{KIND_TEXTS, 3, 1, 12, storage, nullptr, nullptr, nullptr, 40, 0, 0, 0};
    GroupRecord g{'*', 22, 'T', 0, 'A', 1, 1, 1, {0x80}, 1, &texts, sizeof storage, storage, 12, 12};
    kit::clear_window(window);
    display.show(g, window, "KVX1*0*A", 'C');
    std::memcpy(storage, "AB\0", 3);
    display.show(g, window, "KVX1*0*A", 'C');
    EXPECT_EQ(value_after(41, 7), "AB     ");
}

TEST_F(GroupDisplayScreen, AValueTooWideForTheWindowStopsAtItsFrame) {
    // The largest real a file can hold, beside a label placed far right, and a long text.
    float huge = 3.4e38f;
    char text[80];
    std::memset(text, 'T', sizeof text);
    ItemDescriptor items[] = {
        {KIND_REAL, 3, 1, 4, &huge, &rule_p0, nullptr, nullptr, 45, 0, 0, 0},
        {KIND_TEXT, 3, 80, 80, text, nullptr, nullptr, nullptr, LABEL, 4, 0, 0},
    };
    GroupRecord g = group_of(items, 2);
    int right = kit::inner_right(window);
    ASSERT_TRUE(kit::has_frame(window));
    for (int label : {45, LABEL}) {
        SCOPED_TRACE(label);
        int row = label_row(label);
        kit::ScreenCell frame = screen.cell(row, right);
        display.show(g, window, "KVX1*0*A", 'C');
        EXPECT_EQ(screen.cell(row, right), frame);
        EXPECT_NE(screen.cell(row, right - 1).ch, ' ');
    }
}

// A group whose two reals lie in its storage block, as a relay's group does, for the marks.
struct TwoReals {
    alignas(4) uint8_t storage[8] = {};
    ItemDescriptor items[2] = {
        {KIND_REAL, 3, 1, 4, storage, &measurement_rule, nullptr, nullptr, 40, 0, 0, 0},
        {KIND_REAL, 3, 1, 4, storage + 4, &rule_p3, nullptr, nullptr, 41, 4, 0, 0},
    };
    GroupRecord group{'*', 22, 'T', 0, 'A', 1, 1, 1, {0xC0}, 2, items, sizeof storage, storage, 8, 8};
    TwoReals() { set(0, 12.5f), set(1, 7.25f); }
    void set(int k, float v) { std::memcpy(storage + 4 * k, &v, 4); }
};

TEST_F(GroupDisplayScreen, ValuesNotOnTheRelayAreMarkedInTheCellBeforeThemAndInTheirOwnColour) {
    TwoReals two;
    RelayCopies copies;
    copies.take(two.group);
    // The cell between a label and its value.
    auto mark = [&](int label) {
        int row, col;
        const char* t = text::device_text(label, &row, &col);
        return screen.cell(row - 1, col + int(std::strlen(t))).ch;
    };
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    EXPECT_EQ(mark(40), ' ');
    EXPECT_EQ(mark(41), ' ');
    two.set(1, 9.5f);
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    EXPECT_EQ(mark(40), ' ');
    EXPECT_EQ(value_attr(40), kit::colour_attribute(17));
    EXPECT_EQ(mark(41), '*');
    EXPECT_EQ(value_after(41, 6), " 9.500");
    for (int k = 0; k < 6; ++k) EXPECT_EQ(value_attr(41, k), kit::colour_attribute(18)) << "cell " << k;
    EXPECT_NE(kit::colour_attribute(18), kit::colour_attribute(17));
    // A monochrome display: its own changed colour, unlike its value colour.
    display.show(two.group, window, "KVX1*0*A", 'M', &copies);
    EXPECT_EQ(value_attr(41), kit::colour_attribute(26));
    EXPECT_EQ(value_attr(40), kit::colour_attribute(24));
    EXPECT_NE(kit::colour_attribute(26), kit::colour_attribute(24));
    // Once the relay holds the value, the mark goes; without copies nothing is marked.
    copies.take(two.group);
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    EXPECT_EQ(mark(41), ' ');
    EXPECT_EQ(value_attr(41), kit::colour_attribute(17));
    copies.forget(two.group);
    two.set(0, 1.0f);
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    EXPECT_EQ(mark(40), ' ');
    display.show(two.group, window, "KVX1*0*A", 'C');
    EXPECT_EQ(mark(40), ' ');
}

// A redraw writes only the values whose text or mark changed: with nothing changed the screen is
// not presented again; what another hand wrote over a value is put right.
TEST_F(GroupDisplayScreen, ARedrawWithNothingChangedPresentsNothing) {
    TwoReals two;
    RelayCopies copies;
    copies.take(two.group);
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    kit::flush();
    int presents = screen.presents;
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    kit::flush();
    EXPECT_EQ(screen.presents, presents);
    two.set(0, 99.25f);
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    kit::flush();
    EXPECT_EQ(screen.presents, presents + 1);
    EXPECT_EQ(value_after(40, 5), "99.25");
    // The mark alone is a change.
    copies.take(two.group);
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    kit::flush();
    EXPECT_EQ(screen.presents, presents + 2);
    EXPECT_EQ(value_attr(40), kit::colour_attribute(17));
    int row, col;
    const char* label = text::device_text(device_msg::PHASE_PICKUP, &row, &col);
    kit::write_text(window, row - 1, col + int(std::strlen(label)) + 1, "junk!");
    display.show(two.group, window, "KVX1*0*A", 'C', &copies);
    EXPECT_EQ(value_after(40, 5), "99.25");
}

TEST_F(GroupDisplayScreen, StatusBitsShowTheirLabelledBitsOnly) {
    // Option 0 labelled (bit 0 of the byte), every other entry unlabelled.
    OptionEntry options[8] = {{161, 261, 61}};
    for (int k = 1; k < 8; ++k) options[k] = {160, 160, 0};
    uint8_t value[1] = {0xFF};
    ItemDescriptor item{KIND_STATUS_BITS, 3, 1, 1, value, options, nullptr, nullptr, 60, 0, 0, 0};
    GroupRecord g = group_of(&item, 1);
    display.show(g, window, "KVX1*0*A", 'C');
    int row, col;
    std::string bit_label = text::device_text(device_msg::PICKUP_PHASE_A, &row, &col);
    std::string set = text::device_text(device_msg::PICKUP_PHASE_A_SET);
    EXPECT_EQ(screen.text(row - 1, col, int(bit_label.size() + 1 + set.size())), bit_label + " " + set);
    // The item's own label on its row, and nothing on any other row inside the frame.
    int label_row_ = label_row(60);
    for (int r = 1; r < 22; ++r) {
        if (r == label_row_ || r == row - 1) continue;
        EXPECT_EQ(screen.text(r, 1, 78), std::string(78, ' ')) << "row " << r;
    }
    // With the bit clear, its clear text.
    value[0] = 0xFE;
    display.show(g, window, "KVX1*0*A", 'C');
    std::string clear = text::device_text(device_msg::PICKUP_PHASE_A_CLEAR);
    EXPECT_EQ(screen.text(row - 1, col + int(bit_label.size()) + 1, int(clear.size())), clear);
}

TEST_F(GroupDisplayScreen, TextListsShowEachTextBesideItsOwnLabelAndStopAtTheBlocksEnd) {
    // Two texts after one another; the second runs to the end of the storage block unterminated.
    alignas(4) uint8_t storage[7] = {'A', 'B', 0, 'C', 'D', 'E', 'F'};
    ItemDescriptor item{KIND_TEXTS, 3, 3, 7, storage, nullptr, nullptr, nullptr, 40, 0, 0, 0};
    GroupRecord g{'*', 22, 'T', 0, 'A', 1, 1, 1, {0x80}, 1, &item, sizeof storage, storage, 7, 7};
    display.show(g, window, "KVX1*0*A", 'C');
    EXPECT_EQ(value_after(41, 3), "AB ");
    EXPECT_EQ(value_after(42, 5), "CDEF ");
    EXPECT_EQ(value_attr(42, 3), kit::colour_attribute(17));
    // The third text would begin beyond the block: its label is not drawn.
    EXPECT_EQ(screen.text(label_row(43), 1, 78), std::string(78, ' '));
    std::string label = text::device_text(device_msg::PHASE_PICKUP);
    EXPECT_EQ(screen.text(label_row(40), 3, int(label.size())), label);
}

TEST(GroupValueFormat, FormatsFromTheRules) {
    static const WordRule max_60 = {0, 2, 60, 10, 0, nullptr, validate_word, 0};
    static const WordRule max_0 = {0, 0, 0, 0, 0, nullptr, validate_word, 0};
    static const LongRule long_0 = {0, 0, 0, 0, 0, nullptr, validate_long, 0};
    static const LongRule long_big = {0, 0, 123456, 0, 0, nullptr, validate_long, 0};
    static const ByteRule byte_200 = {0, 1, 200, 5, 0, nullptr, validate_byte, 0};
    struct Case {
        uint16_t kind;
        const void* rule;
        const char* format;
    } cases[] = {
        {KIND_REAL, &measurement_rule, "%.2f"}, {KIND_REAL, &rule_p0, "%5.2f"},
        {KIND_REAL, &rule_p3, "%6.3f"},         {KIND_WORD, &max_60, "%2d"},
        {KIND_WORD, &rule_p2, "%3d"},           {KIND_WORD, &max_0, "%1d"},
        {KIND_LONG, &long_0, "%1ld"},           {KIND_LONG, &long_big, "%6ld"},
        {KIND_BYTE, &byte_200, "%3d"},
    };
    for (const Case& c : cases) {
        ItemDescriptor item{c.kind, 3, 1, 2, nullptr, c.rule, nullptr, nullptr, 40, 0, 0, 0};
        EXPECT_STREQ(group_value_format(c.kind, item), c.format);
    }
    // Another kind leaves the buffer as the last call left it.
    ItemDescriptor text_item{KIND_TEXT, 3, 4, 4, nullptr, nullptr, nullptr, nullptr, 40, 0, 0, 0};
    const char* last = group_value_format(KIND_BYTE, text_item);
    EXPECT_EQ(group_value_format(KIND_TEXT, text_item), last);
    EXPECT_STREQ(last, "%1d");
}

}  // namespace

namespace {

// Status bits of group "D" on a colour screen and a colour-less one: a set bit whose text is an
// alarm (self-diagnosis "Fail") stands in the alarm colour, and carries a '!' where colours do
// not show; a set bit that is a state (the breaker "Closed") and clear bits stay plain.
TEST(AlarmStates, AnAlarmStandsApartInColourAndWithAMarkerWhereColoursDoNotShow) {
    ChangeDir cd(data_file(""));
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour" : "colour-less");
        kit::HeadlessBackend screen(colour);
        kit::set_backend(&screen);
        text::load_catalogs('I');
        {
            kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "entrada.win"));
            std::memset(group_d_storage, 0, sizeof group_d_storage);
            group_d_storage[54] = 0x02;  // item 11, bit 1: memory self-test failed
            group_d_storage[48] = 0x01;  // item 8, bit 0: breaker closed
            GroupDisplay display;
            display.show(*find_group('D'), window, "KVX1*0*A", 'C');
            auto at = [&](int label, int offset) {
                int row, col;
                const char* t = text::device_text(label, &row, &col);
                return screen.cell(row - 1, col + int(std::strlen(t)) + offset);
            };
            // 111 Memory: alarm; 112 Settings: clear; 101 Breaker: a state.
            EXPECT_EQ(at(111, 1).ch, text::device_text(device_msg::MEMORY_FAULT)[0]);
            EXPECT_EQ(at(111, 1).attr, kit::colour_attribute(19));
            EXPECT_EQ(at(111, 0).ch, colour ? ' ' : '!');
            EXPECT_EQ(at(112, 1).attr, kit::colour_attribute(17));
            EXPECT_EQ(at(112, 0).ch, ' ');
            EXPECT_EQ(at(101, 1).ch, text::device_text(device_msg::BREAKER_CLOSED)[0]);
            EXPECT_EQ(at(101, 1).attr, kit::colour_attribute(17));
            EXPECT_EQ(at(101, 0).ch, ' ');
        }
        std::memset(group_d_storage, 0, sizeof group_d_storage);
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
}

}  // namespace
