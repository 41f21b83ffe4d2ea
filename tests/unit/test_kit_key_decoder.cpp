// The key decoder: terminal bytes in, DOS key codes out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kit/key_decoder.h"
#include "kit/screen.h"

namespace {

using kit::KeyDecoder;
namespace keys = kit::keys;

// Every key the bytes give, taking the wait for more as over at the end.
std::vector<int> decode(const std::string& bytes) {
    // A new decoder for each call, so bytes left unfinished by one case can't leak into the next.
    KeyDecoder d;
    d.feed(bytes);
    std::vector<int> out;
    while (auto k = d.next()) out.push_back(*k);
    // A tail such as Esc O could still grow into an application-mode arrow, so next() holds it
    // back and only expire() settles it, here as Alt+O (0x1800). A cut-off sequence such as Esc [
    // 1 ; 5 expires to no key, which is why the result is tested before it is added. The loop
    // after this collects whatever keys the expiry leaves ready.
    if (d.pending())
        if (auto k = d.expire()) out.push_back(*k);
    while (auto k = d.next()) out.push_back(*k);
    return out;
}

// One row of the table: the bytes as a terminal sends them and the keys they must give, in order.
// An empty list means the bytes are used up without giving a key.
struct KeyCase {
    const char* name;
    // A std::string rather than a char pointer, because the NUL case needs a length that counts a
    // zero byte.
    std::string bytes;
    std::vector<int> expected;
};

TEST(KitKeyDecoder, BytesToDosCodes) {
    // In the modifier sequences the number after the semicolon is 1 plus a bit mask (shift 1, alt
    // 2, ctrl 4): 5 is ctrl, and 6 is ctrl+shift, which decodes as ctrl. Some literals are split
    // in two because a hex escape takes in every hex digit after it: a 1 written straight after
    // \x1b would become part of the escape.
    const KeyCase cases[] = {
        {"up", "\x1b[A", {keys::UP}},
        {"down", "\x1b[B", {keys::DOWN}},
        {"right", "\x1b[C", {keys::RIGHT}},
        {"left", "\x1b[D", {keys::LEFT}},
        {"up, application mode", "\x1bOA", {keys::UP}},
        {"left, application mode", "\x1bOD", {keys::LEFT}},
        {"shift+up is up", "\x1b[1;2A", {keys::UP}},
        {"page up", "\x1b[5~", {keys::PGUP}},
        {"page down", "\x1b[6~", {keys::PGDN}},
        {"home", "\x1b[H", {keys::HOME}},
        {"home, vt220", "\x1b[1~", {keys::HOME}},
        {"home, rxvt", "\x1b[7~", {keys::HOME}},
        {"home, application mode", "\x1bOH", {keys::HOME}},
        {"end", "\x1b[F", {keys::END}},
        {"end, vt220", "\x1b[4~", {keys::END}},
        {"end, rxvt", "\x1b[8~", {keys::END}},
        {"insert", "\x1b[2~", {keys::INS}},
        {"delete", "\x1b[3~", {keys::DEL}},
        {"F1", "\x1bOP", {keys::F1}},
        {"F2", "\x1bOQ", {0x3C00}},
        {"F3", "\x1bOR", {0x3D00}},
        {"F4", "\x1bOS", {0x3E00}},
        {"F1, vt220", "\x1b[11~", {keys::F1}},
        {"F1, linux console", "\x1b[[A", {keys::F1}},
        {"F5, linux console", "\x1b[[E", {0x3F00}},
        {"F5", "\x1b[15~", {0x3F00}},
        {"F6", "\x1b[17~", {0x4000}},
        {"F7", "\x1b[18~", {0x4100}},
        {"F8", "\x1b[19~", {0x4200}},
        {"F9", "\x1b[20~", {0x4300}},
        {"F10", "\x1b[21~", {keys::F10}},
        {"shift+F1 is F1", "\x1b[1;2P", {keys::F1}},
        {"shift+tab", "\x1b[Z", {keys::SHIFT_TAB}},
        {"ctrl+left", "\x1b[1;5D", {keys::CTRL_LEFT}},
        {"ctrl+right", "\x1b[1;5C", {keys::CTRL_RIGHT}},
        {"ctrl+shift+right", "\x1b[1;6C", {keys::CTRL_RIGHT}},
        {"alt+right is right", "\x1b[1;3C", {keys::RIGHT}},
        {"ctrl+left, old xterm", "\x1b[5D", {keys::CTRL_LEFT}},
        {"ctrl+left, rxvt", "\x1bOd", {keys::CTRL_LEFT}},
        {"ctrl+right, rxvt", "\x1bOc", {keys::CTRL_RIGHT}},
        {"keypad enter", "\x1bOM", {keys::ENTER}},
        {"enter (CR)", "\r", {keys::ENTER}},
        {"enter (LF)", "\n", {keys::ENTER}},
        {"lone esc", "\x1b", {keys::ESC}},
        {"esc esc", "\x1b\x1b", {keys::ESC, keys::ESC}},
        {"esc then enter", "\x1b\r", {keys::ESC, keys::ENTER}},
        {"backspace (DEL)", "\x7f", {keys::BACKSPACE}},
        {"backspace (^H)", "\x08", {keys::BACKSPACE}},
        {"tab", "\t", {keys::TAB}},
        {"ctrl+k", "\x0b", {keys::CLEAR_FIELD}},
        {"NUL is no key", std::string(1, '\0'), {}},
        {"ascii", "aZ9 ~", {'a', 'Z', '9', ' ', '~'}},
        {"alt+x", "\x1bx", {0x2D00}},
        {"alt+1",
         "\x1b"
         "1",
         {0x7800}},
        {"alt+O on its own", "\x1bO", {0x1800}},
        {"n tilde", "\xc3\xb1", {0xA4}},
        {"N tilde", "\xc3\x91", {0xA5}},
        {"e acute", "\xc3\xa9", {0x82}},
        {"full block", "\xe2\x96\x88", {0xDB}},
        {"euro sign has no CP437 form", "\xe2\x82\xac", {}},
        {"euro between letters",
         "a\xe2\x82\xac"
         "b",
         {'a', 'b'}},
        {"alpha is 0xE0: no key", "\xce\xb1", {}},
        {"glyph of a control byte is no Enter", "\xe2\x99\xaa", {}},
        {"four-byte character", "\xf0\x9f\x98\x80", {}},
        {"latin-1 n tilde", "\xf1", {0xA4}},
        {"latin-1 before ascii",
         "\xf1"
         "a",
         {0xA4, 'a'}},
        {"overlong slash is no slash", "\xc0\xaf", {}},
        {"unknown sequence dropped", "\x1b[99~x", {'x'}},
        {"report dropped", "\x1b[?1;2cq", {'q'}},
        {"cut-off sequence dropped", "\x1b[1;5", {}},
        {"keys in one read", "\x1b[Aq\x1b[6~\r", {keys::UP, 'q', keys::PGDN, keys::ENTER}},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

// Characters and extended keys share one int, so the ranges must not meet: a code page byte ends
// at 0xFF, while a key such as F2 is 0x3C00, with its code in the high byte.
TEST(KitKeyDecoder, ExtendedKeysAreAtLeast256AndCharactersBelow) {
    for (int k : {keys::UP, keys::F1, keys::F10, keys::SHIFT_TAB, keys::CTRL_RIGHT}) EXPECT_GE(k, 256);
    for (int k : decode("a\xc3\xb1\r\x1b")) EXPECT_LT(k, 256);
}

TEST(KitKeyDecoder, WaitsForTheRestOfASplitSequence) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_EQ(d.next(), std::nullopt);
    // No key with pending() true means more bytes may complete one; a dropped sequence also gives
    // no key but leaves pending() false.
    EXPECT_TRUE(d.pending());
    d.feed("[");
    EXPECT_EQ(d.next(), std::nullopt);
    d.feed("1;5");
    EXPECT_EQ(d.next(), std::nullopt);
    // The final byte settles the key: C is right, and the 5 held from the earlier feed makes it
    // ctrl+right.
    d.feed("C");
    EXPECT_EQ(d.next(), keys::CTRL_RIGHT);
    EXPECT_FALSE(d.pending());
}

TEST(KitKeyDecoder, WaitsForTheRestOfASplitCharacter) {
    KeyDecoder d;
    // The first two of three UTF-8 bytes. With 0x93 they make U+2593, the dark shade, which is
    // 0xB2 in code page 437.
    d.feed("\xe2\x96");
    EXPECT_EQ(d.next(), std::nullopt);
    EXPECT_TRUE(d.pending());
    d.feed("\x93");
    EXPECT_EQ(d.next(), 0xB2);
}

TEST(KitKeyDecoder, EscOnlyWhenTheWaitIsOver) {
    KeyDecoder d;
    d.feed("\x1b");
    EXPECT_EQ(d.next(), std::nullopt);
    EXPECT_EQ(d.expire(), keys::ESC);
    EXPECT_FALSE(d.pending());
    // The first expire() used up the Esc, so a second one must not give it again.
    EXPECT_EQ(d.expire(), std::nullopt);
    // After the wait, what comes is a key of its own, not Alt with it.
    d.feed("x");
    EXPECT_EQ(d.next(), 'x');
}

TEST(KitKeyDecoder, TerminalSequencesWin) {
    KeyDecoder d;
    d.add_sequence("\x1b[11^", keys::F1);  // unknown to the built-in decoding
    d.add_sequence("\x1b[A", keys::DOWN);  // a terminal's own meaning wins
    d.add_sequence("\x7f", keys::DEL);     // no Esc: not taken, DEL stays Backspace
    d.add_sequence("\x1b", keys::F1);      // too short: not taken
    // All three arrive in one feed, so each match must take exactly its own bytes and leave the
    // next key intact.
    d.feed("\x1b[11^\x1b[A\x7f");
    EXPECT_EQ(d.next(), keys::F1);
    EXPECT_EQ(d.next(), keys::DOWN);
    EXPECT_EQ(d.next(), keys::BACKSPACE);
    // Had the one-byte sequence been taken, this would give F1 instead of waiting and then
    // expiring as Esc.
    d.feed("\x1b");
    EXPECT_EQ(d.next(), std::nullopt);
    EXPECT_EQ(d.expire(), keys::ESC);
}

TEST(KitKeyDecoder, RunawaySequenceIsDroppedNotHeld) {
    KeyDecoder d;
    // A hundred parameter digits and no final byte: the decoder has to give up by itself, without
    // expire().
    d.feed("\x1b[" + std::string(100, '1'));
    EXPECT_EQ(d.next(), std::nullopt);
    EXPECT_FALSE(d.pending());
    // Were the sequence still held, this letter would count as its final byte and be swallowed
    // with it.
    d.feed("a");
    EXPECT_EQ(d.next(), 'a');
}

}  // namespace
