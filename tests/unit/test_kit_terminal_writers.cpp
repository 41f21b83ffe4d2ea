// The escape writer of the terminal backend: the bytes of a run of cells, the looks of their
// video attributes, and the plain look after them, with readable stand-ins for the capabilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/terminal_writers.h"

namespace {

using kit::EscapeWriter;
using kit::ScreenCell;

kit::EscapeCapabilities stand_ins() {
    return {"<at %p1%d,%p2%d>", "<clear>", "<0>", "<op>", "<f%p1%d>", "<b%p1%d>", "<bold>", "<rev>", "<ul>"};
}

std::vector<ScreenCell> cells(const std::string& text, uint8_t attr) {
    std::vector<ScreenCell> out;
    for (char c : text) out.push_back(ScreenCell{uint8_t(c), attr});
    return out;
}

TEST(KitTerminalWriters, EscapeWriterSendsALookWhereTheAttributeChangesAcrossRunsAndAgainAfterThePlainLook) {
    EscapeWriter w(stand_ins(), 256, true);
    w.put(2, 5, cells("ab", 0x1F));  // bright white on blue
    w.put(3, 5, cells("c", 0x1F));   // the next row keeps the look
    w.put(3, 6, cells("d", 0x4E));   // yellow on red
    w.plain();
    w.put(0, 0, cells("e", 0x4E));  // after the plain look it is sent again
    w.plain();
    w.plain();  // nothing put since: nothing to add
    EXPECT_EQ(w.take(),
              "<at 2,5><0><f15><b4>ab<at 3,5>c<at 3,6><0><f11><b1>d<0><op>"
              "<at 0,0><0><f11><b1>e<0><op>");
    EXPECT_EQ(w.take(), "");
}

TEST(KitTerminalWriters, EscapeWriterSendsCellsAsTheirCodePageGlyphsInUtf8) {
    EscapeWriter w(stand_ins(), 256, true);
    // A frame corner, a control byte shown as its glyph, an accented letter, a shade block.
    w.put(0, 0, {{ScreenCell{0xC9, 0x07}, ScreenCell{0x01, 0x07}, ScreenCell{0x82, 0x07}, ScreenCell{0xB0, 0x07}}});
    EXPECT_EQ(w.take(), "<at 0,0><0><f7><b0>\u2554\u263A\u00E9\u2591");
}

TEST(KitTerminalWriters, EscapeWriterOnAMonochromeTerminalSendsNoColoursAndBlackOnBlackAsBlank) {
    EscapeWriter w(stand_ins(), 0, false);
    w.put(1, 1, {{ScreenCell{'x', 0x00}, ScreenCell{'y', 0x70}, ScreenCell{'z', 0x0F}}});
    EXPECT_EQ(w.take(), "<at 1,1><0> <0><rev>y<0><bold>z");
}

TEST(KitTerminalWriters, EscapeWriterClearsFromThePlainLookAndWithoutCursorAddressingSendsNoAddress) {
    kit::EscapeCapabilities caps = stand_ins();
    caps.cup.clear();
    EscapeWriter w(caps, 8, true);
    w.clear_terminal();
    w.put(4, 4, cells("k", 0x07));
    w.cursor_to(4, 0);
    EXPECT_EQ(w.take(), "<0><op><clear><0><f7><b0>k");
}

}  // namespace
