/*
 * Checks a configuration record from three sides: the access level an argument earns against the
 * record's two words, the numbers read from argument text, and the 64 stored bytes unpacked and
 * packed again. The access tests share one global record, so each sets both words before asking
 * for a level. The number and byte tests leave that record alone and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "config/config.h"
#include "model/screens/model_selection.h"
#include "text/decimal.h"

namespace {

ConfigRecord config{};

// Copying at most seven characters over cleared bytes keeps the eighth byte zero, so each word
// stays terminated and nothing remains of the previous case.
void set_words(const char* read, const char* full) {
    std::memset(config.read_word, 0, 8);
    std::memset(config.full_word, 0, 8);
    std::strncpy(config.read_word, read, 7);
    std::strncpy(config.full_word, full, 7);
}

TEST(AccessLevel, FromTheFirstArgument) {
    struct Case {
        const char *read, *full, *argument;
        AccessLevel expected;
    } cases[] = {
        {"LEER", "TOTAL", "TOTAL", ACCESS_FULL},
        {"LEER", "TOTAL", "LEER", ACCESS_READ},
        {"LEER", "TOTAL", "leer", ACCESS_NONE},  // compared byte for byte
        {"LEER", "TOTAL", "nada", ACCESS_NONE},
        {"IGUAL", "IGUAL", "IGUAL", ACCESS_FULL},  // both words equal: the full word wins
        {"LEER", "", "", ACCESS_FULL},             // an empty argument matches an empty word
        {"", "TOTAL", "", ACCESS_READ},
        {"LEER", "TOTAL", "", ACCESS_NONE},
        {"ABCDEFG", "1234567", "ABCDEFGH", ACCESS_NONE},  // 8 characters never match
        {"ABCDEFG", "1234567", "12345678", ACCESS_NONE},
        {"ABCDEFG", "1234567", "1234567", ACCESS_FULL},
    };
    for (const auto& c : cases) {
        set_words(c.read, c.full);
        EXPECT_EQ(access_level_from_argument(config, c.argument), c.expected)
            << "read '" << c.read << "' full '" << c.full << "' argument '" << c.argument << "'";
    }
}

TEST(AccessLevel, AWordFillingAllEightBytesIsReadAsSevenCharacters) {
    // set_words would cut this word to seven characters, so the bytes are copied directly.
    std::memcpy(config.full_word, "ABCDEFGH", 8);  // no terminator in the file
    std::memset(config.read_word, 0, 8);
    config.read_word[0] = 'x';
    EXPECT_EQ(access_level_from_argument(config, "ABCDEFGH"), ACCESS_NONE);
    EXPECT_EQ(access_level_from_argument(config, "ABCDEFG"), ACCESS_FULL);
}

TEST(RunMode, ReadAsADecimalNumber) {
    struct Case {
        const char* argument;
        RunMode expected;
    } cases[] = {{"1", MODE_OFFLINE},   {"3", MODE_MODEM},      {"4", MODE_DIRECT},     {"0", MODE_RETURN},
                 {" \t4", MODE_DIRECT}, {"+3", MODE_MODEM},     {"4x", MODE_DIRECT},    {"x4", MODE_RETURN},
                 {"", MODE_RETURN},     {"modem", MODE_RETURN}, {"-1", RunMode(0xFFFF)}};
    // "-1" is not turned into MODE_RETURN: its low 16 bits are kept, giving 0xFFFF.
    for (const auto& c : cases) EXPECT_EQ(run_mode_from_argument(c.argument), c.expected) << c.argument;
}

TEST(DecimalValue, WrapsAsASigned32BitNumber) {
    EXPECT_EQ(text::decimal_value("2147483647"), 2147483647);
    EXPECT_EQ(text::decimal_value("-2147483648"), INT32_MIN);
    // 4294967297 is 2^32 + 1, so 1 is left after wrapping.
    EXPECT_EQ(text::decimal_value("4294967297"), 1);
    EXPECT_EQ(text::decimal_value("  -12ab"), -12);
    // The blank after the sign ends the number before any digit, which gives 0.
    EXPECT_EQ(text::decimal_value("- 5"), 0);
}

TEST(ConfigRecord, EveryFieldComesFromItsOffset) {
    uint8_t b[64];
    // Each byte gets its own value, 0x40 to 0x7F, so a field read from a wrong offset shows.
    for (int i = 0; i < 64; ++i) b[i] = uint8_t(0x40 + i);
    std::memcpy(b + 0, "READ\0\0\0\0", 8);
    std::memcpy(b + 8, "1234\0\0\0\0", 8);
    b[16] = 'I';
    b[18] = 0x02, b[19] = 0x00;  // port 2
    b[20] = 0x80, b[21] = 0x25;  // 9600
    b[22] = 0x02, b[23] = 0x00;  // 2 stop bits
    std::memcpy(b + 28, "ATZ\0", 4);
    b[55] = 'C';
    ConfigRecord r{};
    config_from_bytes(b, r);
    EXPECT_STREQ(r.read_word, "READ");
    EXPECT_STREQ(r.full_word, "1234");
    EXPECT_EQ(r.language, 'I');
    EXPECT_EQ(r.port_number, 2);
    EXPECT_EQ(r.line_speed, 9600);
    EXPECT_EQ(r.stop_bits, 2);
    // Bytes 26 and 27 keep their fill, 0x5A and 0x5B; low byte first they make 0x5B5A.
    EXPECT_EQ(r.link_option, 0x40 + 26 + ((0x40 + 27) << 8));
    EXPECT_STREQ(r.modem_string, "ATZ");
    EXPECT_EQ(r.display_kind, 'C');
    uint8_t back[64];
    config_to_bytes(r, back);
    // All 64 bytes are compared, so those not checked above, such as 17 and 56 to 63, must survive
    // the round trip too.
    EXPECT_EQ(std::memcmp(b, back, 64), 0);
}

}  // namespace
