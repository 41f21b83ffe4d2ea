// The one UTF-8 encoder, at the edges of each length and against the C++ library's own encoding.
#include <gtest/gtest.h>

#include <string>

#include "text/utf8.h"

namespace {

TEST(TextUtf8, EachCharacterTakesTheBytesOfItsRange) {
    struct Case {
        char32_t u;
        std::string bytes;
    };
    const Case cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},  // é
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x2502, "\xE2\x94\x82"},  // a frame line of the screen
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        std::string out = "x";
        text::append_utf8(out, c.u);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << uint32_t(c.u);
    }
}

TEST(TextUtf8, ATextOfEveryLengthIsTheLibrarysEncoding) {
    const std::u32string line = U"a\u00e9\u2502\U0001F600z";
    std::string out;
    for (char32_t u : line) text::append_utf8(out, u);
    const std::u8string expected = u8"a\u00e9\u2502\U0001F600z";
    EXPECT_EQ(out, std::string(expected.begin(), expected.end()));
}

}  // namespace
