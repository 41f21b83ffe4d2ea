// Outside bytes quoted in messages, and file names between the screen's characters and the file
// system's encoding.
#include <gtest/gtest.h>

#include "text/cp437.h"
#include "text/shown_text.h"

TEST(ShownText, ControlCharactersAreEscapedOnTheScreenAndOnTheErrorOutput) {
    struct Case {
        std::string bytes, screen, terminal;
    } cases[] = {
        {"plain text 1.5", "plain text 1.5", "plain text 1.5"},
        // A window title set by a line of a points file.
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\\x1b]0;owned\\x07"},
        {std::string("a\0b\tc\nd\re\x7f", 10), "a\\x00b\\x09c\\x0ad\\x0de\\x7f", "a\\x00b\\x09c\\x0ad\\x0de\\x7f"},
        // The screen's letters and frames (CP437 bytes from 0x80 on) stay on the screen; on the error
        // output a lone such byte is no UTF-8 character, and 0x9b alone is a control sequence there.
        {"\x82\xc9 \x9b[2J", "\x82\xc9 \x9b[2J", "\\x82\\xc9 \\x9b[2J"},
        // UTF-8 letters stay on the error output; the C1 controls as UTF-8 (U+009B) and malformed
        // or overlong forms are escaped.
        {"\xc3\xb1"
         "and\xc3\xba",
         "\xc3\xb1"
         "and\xc3\xba",
         "\xc3\xb1"
         "and\xc3\xba"},
        {"\xc2\x9b"
         "2J",
         "\xc2\x9b"
         "2J",
         "\\xc2\\x9b2J"},
        {"\xc0\x9b\xe2\x82", "\xc0\x9b\xe2\x82", "\\xc0\\x9b\\xe2\\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        EXPECT_EQ(text::screen_text(c.bytes), c.screen);
        EXPECT_EQ(text::terminal_text(c.bytes), c.terminal);
    }
}

TEST(FileNames, GoToAndFromTheFileSystemInUtf8) {
    // ñandú typed on the keyboard arrives as CP437 bytes; the file system gets UTF-8.
    EXPECT_EQ(text::file_system_name("\xa4"
                                     "and\xa3.AJS"),
              "\xc3\xb1"
              "and\xc3\xba.AJS");
    EXPECT_EQ(text::file_system_name("ajs\\ABC.AJS"), "ajs\\ABC.AJS");
    struct Case {
        std::string system;
        std::optional<std::string> screen;
    } cases[] = {
        {"ABC.AJS", "ABC.AJS"},
        {"\xc3\xa9.AJS", "\x82.AJS"},  // é
        {"\xc3\xb1"
         "and\xc3\xba.AJS",
         "\xa4"
         "and\xa3.AJS"},                     // ñandú
        {"\xe2\x95\x94.AJS", "\xc9.AJS"},    // a frame corner is a screen character
        {"\xe6\x97\xa5.AJS", std::nullopt},  // no CP437 form
        {"e\xcc\x81.AJS", std::nullopt},     // e and a combining accent: not the screen's é
        {"\xa4"
         "and.AJS",
         std::nullopt},                      // not UTF-8 (an old CP437 name)
        {"\xc1\x81.AJS", std::nullopt},      // an overlong 'A' would name another file
        {"\xe2\x98\xba.AJS", std::nullopt},  // the glyph of a control byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(text::terminal_text(c.system));
        EXPECT_EQ(text::screen_file_name(c.system), c.screen);
        if (c.screen) {
            EXPECT_EQ(text::file_system_name(*c.screen), c.system);
        }
    }
}
