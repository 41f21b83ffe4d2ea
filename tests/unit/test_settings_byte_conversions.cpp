// The byte, date and option-text conversions of the settings form and the value displays.
#include <gtest/gtest.h>

#include <cstring>

#include "settings/byte_conversions.h"
#include "settings/screens/settings_form.h"

namespace {

// Zero and 0x01 share the result 0, so a caller that must tell them apart has to test the byte
// itself.
TEST(SettingsConversions, BitNumberOfZeroAndOfEverySingleBit) {
    EXPECT_EQ(bit_number(0), 0);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(bit_number(uint8_t(1u << b)), b) << "bit " << b;
    EXPECT_TRUE(single_bit_or_zero(0));
    EXPECT_TRUE(single_bit_or_zero(0x80));
    EXPECT_FALSE(single_bit_or_zero(0x03));
    EXPECT_FALSE(single_bit_or_zero(0xFF));
}

TEST(SettingsConversions, ByteToBitTextMostSignificantFirst) {
    struct Case {
        uint8_t byte;
        const char* text;
    } cases[] = {{0x00, "00000000"}, {0x80, "10000000"}, {0x01, "00000001"}, {0xA5, "10100101"}};
    // 0x80 and 0x01 settle the bit order; 0xA5 reads the same from both ends and only adds a mixed
    // pattern.
    for (const Case& c : cases) {
        char text[BYTE_TEXT_SIZE];
        // The fill makes a position left unwritten, the closing NUL included, show up in the
        // comparison.
        std::memset(text, 'x', sizeof text);
        byte_to_bit_text(c.byte, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(SettingsConversions, DatesRoundTripAndNegativeBytesNeverOverrunTheText) {
    uint8_t bytes[3] = {1, 2, 99};
    char text[BYTE_TEXT_SIZE + 1];
    text[BYTE_TEXT_SIZE] = 'G';  // a guard just past the nine bytes
    format_date3(bytes, text);
    EXPECT_STREQ(text, "01/02/99");
    uint8_t back[3] = {};
    parse_date3(text, back);
    EXPECT_EQ(back[0], 1);
    EXPECT_EQ(back[1], 2);
    EXPECT_EQ(back[2], 99);
    // Bytes are signed: 200 is -56, and the text stops at eight characters.
    uint8_t negative[3] = {200, 200, 200};
    // In full the text would be -56/-56/-56, eleven characters; eight of them and the NUL fill the
    // nine bytes exactly.
    format_date3(negative, text);
    EXPECT_EQ(std::strlen(text), 8u);
    EXPECT_EQ(std::string(text, 4), "-56/");
    EXPECT_EQ(text[BYTE_TEXT_SIZE], 'G');
    uint8_t time[3] = {10, 20, 30};
    format_time3(time, text);
    EXPECT_STREQ(text, "10:20:30");
    // Missing or damaged numbers read as 0.
    parse_date3("12/", back);
    // back still holds 1, 2, 99 from the first parse, so the two zeros prove that absent numbers
    // are written, not skipped.
    EXPECT_EQ(back[0], 12);
    EXPECT_EQ(back[1], 0);
    EXPECT_EQ(back[2], 0);
}

TEST(SettingsConversions, OptionTextsAreCutBeforeTheirBracketedTail) {
    struct Case {
        const char* label;
        const char* field;   // as a form field shows it
        const char* before;  // as the bit editor hands it back
    } cases[] = {
        {"Very inverse [VI]", "Very inverse ", "Very inverse "},
        {"Very inverse[VI]", "Very inverse[", "Very inverse"},
        {"Very inverse   [VI]", "Very inverse ", "Very inverse   "},
        {"In service", "In service", "In service"},
        {"[X]", "[", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The field text drops the blanks before the bracket but keeps one character after the
        // words: a blank if there is one, else the bracket itself. The editor's text is all that
        // precedes the bracket, blanks included.
        EXPECT_EQ(option_field_text(c.label), c.field);
        EXPECT_EQ(option_text_before_bracket(c.label), c.before);
    }
}

TEST(SettingsConversions, AnOptionListEndsAtItsFirstIncompleteEntry) {
    const OptionEntry options[] = {{160, 160, 31}, {160, 160, 32}, {160, 160, 0}, {160, 160, 33}};
    // The zero in the third entry ends the count at 2; the complete entry behind it is not
    // counted.
    EXPECT_EQ(option_list_length(options), 2);
    EXPECT_EQ(option_list_length(nullptr), 0);
}

}  // namespace
