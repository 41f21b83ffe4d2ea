// Video attributes on a terminal: CGA colour order, bright colours, monochrome rules, pairs.
#include <gtest/gtest.h>

#include <cstdint>

#include "kit/terminal_colours.h"

namespace {

using kit::look_of;
using kit::TerminalLook;

TEST(KitTerminalColours, CgaOrderToTerminalOrder) {
    // CGA: black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
    // Terminal: black, red, green, yellow, blue, magenta, cyan, white, then the bright ones.
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int cga = 0; cga < 16; ++cga) EXPECT_EQ(kit::cga_to_terminal_colour(cga), expected[cga]) << cga;
}

struct LookCase {
    uint8_t attr;
    int colours;
    TerminalLook expected;
};

TEST(KitTerminalColours, AttributeToLook) {
    using kit::LOOK_BOLD;
    using kit::LOOK_REVERSE;
    using kit::LOOK_UNDERLINE;
    const LookCase cases[] = {
        // 16 colours and more: bright foregrounds and backgrounds are bright colours.
        {0x07, 256, {7, 0, 0, false}},
        {0x1F, 256, {15, 4, 0, false}},  // bright white on blue
        {0x4E, 256, {11, 1, 0, false}},  // yellow on red
        {0x31, 16, {4, 6, 0, false}},    // blue on cyan
        {0x60, 16, {0, 3, 0, false}},    // black on brown
        {0xCF, 256, {15, 9, 0, false}},  // top bit: bright red background
        {0xF0, 256, {0, 15, 0, false}},  // black on bright white
        {0x8F, 256, {15, 8, 0, false}},  // bright white on dark grey
        // 8 colours: bright foreground as bold, bright background as its dark colour.
        {0x1F, 8, {7, 4, LOOK_BOLD, false}},
        {0xCF, 8, {7, 1, LOOK_BOLD, false}},
        {0x12, 8, {2, 4, 0, false}},
        // Monochrome.
        {0x07, 0, {-1, -1, 0, false}},
        {0x0F, 0, {-1, -1, LOOK_BOLD, false}},
        {0x70, 0, {-1, -1, LOOK_REVERSE, false}},
        {0x7E, 0, {-1, -1, LOOK_REVERSE | LOOK_BOLD, false}},
        {0x31, 0, {-1, -1, LOOK_REVERSE, false}},  // cyan: a light background
        {0x1F, 0, {-1, -1, LOOK_BOLD, false}},     // blue: a dark one
        {0x4F, 0, {-1, -1, LOOK_BOLD, false}},
        {0x40, 0, {-1, -1, LOOK_REVERSE, false}},  // black text on a dark colour
        {0x60, 0, {-1, -1, LOOK_REVERSE, false}},
        {0x01, 0, {-1, -1, LOOK_UNDERLINE, false}},
        {0x09, 0, {-1, -1, LOOK_UNDERLINE | LOOK_BOLD, false}},
        {0x00, 0, {-1, -1, 0, true}},
        {0xF0, 2, {-1, -1, LOOK_REVERSE, false}},
    };
    for (const auto& c : cases) {
        TerminalLook got = look_of(c.attr, c.colours);
        EXPECT_EQ(got, c.expected) << std::hex << "attr 0x" << int(c.attr) << std::dec << " with " << c.colours
                                   << " colours: got fg " << got.fg << " bg " << got.bg << " attrs " << got.attrs
                                   << " blank " << got.blank;
    }
}

TEST(KitTerminalColours, PairsMadeOnDemandAndReused) {
    kit::PairTable t(4);
    bool created = true;
    EXPECT_EQ(t.pair(7, 0, created), 0);  // the terminal's own pair
    EXPECT_FALSE(created);
    EXPECT_EQ(t.pair(15, 4, created), 1);
    EXPECT_TRUE(created);
    EXPECT_EQ(t.pair(11, 1, created), 2);
    EXPECT_TRUE(created);
    EXPECT_EQ(t.pair(15, 4, created), 1);
    EXPECT_FALSE(created);
    EXPECT_EQ(t.pair(0, 7, created), 3);
    EXPECT_EQ(t.pair(1, 2, created), -1);  // pairs 0 to 3 are all the terminal has
    EXPECT_FALSE(created);
    EXPECT_EQ(t.pair(11, 1, created), 2);  // those made before stay

    // With the terminal's default colours in pair 0, white on black needs a pair of its own.
    kit::PairTable own(4, false);
    EXPECT_EQ(own.pair(7, 0, created), 1);
    EXPECT_TRUE(created);
}

TEST(KitTerminalColours, EveryAttributeFitsInTheTerminalsPairs) {
    // 256 colour pairs (0 to 255) are enough for all 256 attributes on a 16-colour terminal.
    kit::PairTable t(256);
    for (int a = 0; a < 256; ++a) {
        TerminalLook l = look_of(uint8_t(a), 16);
        bool created;
        EXPECT_GE(t.pair(l.fg, l.bg, created), 0) << a;
    }
}

}  // namespace
