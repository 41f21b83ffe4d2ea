// Pop-up lists on the headless screen.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kit/list.h"
#include "support/kit_fixture.h"

namespace {

using testing_support::KIT_COLOURS;
namespace keys = kit::keys;

// Runs a pop-up list against a scripted keyboard and checks both its answer and the cells it drew.
// A test fills a list, may override a setting, queues keys and runs it. While the list waits for a
// key, the screen's on_key hook inspects the picture, with keys_read telling how many keys are
// already used up. The expected cells follow from the place and height that fill sets, so these
// must change together.
class KitList : public testing_support::KitScreen {
protected:
    // Fifteen models in a box at row 5, column 28, ten high, with the double-line frame.
    void fill(kit::PopupList& list, int n = 15) {
        for (int k = 0; k < n; ++k) {
            char text[16];
            // Two digits keep the texts 8 characters wide, so the box is 12 columns: frame, blank,
            // text, blank, frame.
            std::snprintf(text, sizeof text, "Model %02d", k);
            list.add(text, "Choose the model");
        }
        list.set_place(5, 28);
        list.set_max_height(10);
        list.set_look(look());
        list.set_frame(kit::FRAME_DOUBLE);
        list.set_help_place(24, 2);
    }
    // The keys are queued before the list starts, because run() returns only once it has an
    // answer; each script here ends with Enter or Esc.
    std::optional<int> run(kit::PopupList& list, const std::vector<int>& script) {
        for (int k : script) screen.push_key(k);
        return list.run();
    }
    // Derived from the place in fill: column 28 plus frame and blank, row 5 plus frame.
    static constexpr int TEXT_COL = 30, FIRST_ROW = 6;
};

TEST_F(KitList, PreselectedEntryIsShownHighlightedAndTheListScrolls) {
    kit::PopupList list;
    fill(list);
    list.preselect(12);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(s.cell(5, 28).ch, 0xC9);
            EXPECT_EQ(s.cell(5, 29).ch, 0xCD);
            EXPECT_EQ(s.cell(16, 39).ch, 0xBC);
            // Entries 3 to 12 shown, 12 highlighted on the last row.
            EXPECT_EQ(s.text(FIRST_ROW, TEXT_COL, 8), "Model 03");
            EXPECT_EQ(s.text(FIRST_ROW + 9, TEXT_COL, 8), "Model 12");
            // The highlight bar also covers the blank on either side of the text, columns 29 and
            // 38.
            EXPECT_EQ(s.cell(FIRST_ROW + 9, TEXT_COL - 1).attr, attr(KIT_COLOURS.highlight));
            EXPECT_EQ(s.cell(FIRST_ROW + 9, TEXT_COL + 8).attr, attr(KIT_COLOURS.highlight));
            EXPECT_EQ(s.cell(FIRST_ROW + 8, TEXT_COL).attr, attr(KIT_COLOURS.item));
            // Entries lie above and below: both arrows, in the marker colour.
            EXPECT_EQ(s.cell(5, 38).ch, kit::ARROW_UP);
            EXPECT_EQ(s.cell(5, 38).attr, attr(KIT_COLOURS.marker));
            EXPECT_EQ(s.cell(16, 38).ch, kit::ARROW_DOWN);
            EXPECT_EQ(s.cell(17, 29).ch, 219);  // shadow
            // The 17th character is a blank, so nothing may follow the 16-character help text
            // directly.
            EXPECT_EQ(s.text(24, 2, 17), "Choose the model ");
        }
        // From 12 the highlight goes to 13, 14 and stays at 14, which shifts the ten visible rows
        // to entries 5 to 14.
        if (s.keys_read == 3) {  // Down three times: stops at the last entry, no wrap
            EXPECT_EQ(s.text(FIRST_ROW, TEXT_COL, 8), "Model 05");
            EXPECT_EQ(s.text(FIRST_ROW + 9, TEXT_COL, 8), "Model 14");
            EXPECT_EQ(s.cell(FIRST_ROW + 9, TEXT_COL).attr, attr(KIT_COLOURS.highlight));
            EXPECT_EQ(s.cell(16, 38).ch, 0xCD);  // nothing below any more
        }
    };
    EXPECT_EQ(run(list, {keys::DOWN, keys::DOWN, keys::DOWN, keys::ENTER}), 14);
    EXPECT_EQ(screen.keys_read, 4);
}

TEST_F(KitList, KeysChooseAnEntryCountedFromZero) {
    struct Case {
        const char* what;
        int preselect;
        std::vector<int> keys;
        // An optional keeps "nothing chosen" apart from entry 0, which is a valid answer.
        std::optional<int> chosen;
    };
    // With ten rows a page is ten entries: 0 goes to 10, 14 back to 4, and 8 would reach 18 but is
    // held at 14.
    const std::vector<Case> cases = {
        {"Esc gives none", 4, {keys::ESC}, std::nullopt},
        {"Enter takes the preselected entry", 4, {keys::ENTER}, 4},
        {"Up stops at the first entry", 1, {keys::UP, keys::UP, keys::ENTER}, 0},
        {"PgDn moves a page", 0, {keys::PGDN, keys::ENTER}, 10},
        {"PgDn stops at the end", 8, {keys::PGDN, keys::ENTER}, 14},
        {"PgUp moves a page", 14, {keys::PGUP, keys::ENTER}, 4},
        {"Home and End", 7, {keys::END, keys::ENTER}, 14},
        {"letters are no hot keys", 2, {'M', keys::ENTER}, 2},
        {"a preselection out of range starts at the first", 99, {keys::ENTER}, 0},
    };
    for (const Case& c : cases) {
        kit::PopupList list;
        fill(list);
        list.preselect(c.preselect);
        EXPECT_EQ(run(list, c.keys), c.chosen) << c.what;
        // The list object still exists here, so run() itself must have removed its window, after
        // Esc as well as after a choice.
        EXPECT_EQ(kit::window_count(), windows_before) << c.what;
    }
}

TEST_F(KitList, PreselectByTextAndTitle) {
    kit::PopupList list;
    fill(list, 3);
    EXPECT_FALSE(list.preselect_text("Model 99"));
    EXPECT_TRUE(list.preselect_text("Model 01"));
    list.set_title("Models", 9);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        EXPECT_EQ(s.text(5, 29, 6), "Models");
        EXPECT_EQ(s.cell(5, 29).attr, attr(9));
        EXPECT_EQ(s.cell(FIRST_ROW + 1, TEXT_COL).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.cell(5, 38).ch, 0xCD);              // a list that fits shows no arrows
        EXPECT_EQ(s.cell(FIRST_ROW + 3, 28).ch, 0xC8);  // three rows high
    };
    EXPECT_EQ(run(list, {keys::ENTER}), 1);
}

TEST_F(KitList, EmptyListGivesNoneWithoutReadingAKey) {
    kit::PopupList list;
    // No key is queued, so the list has to return before it asks for one.
    EXPECT_EQ(list.run(), std::nullopt);
    EXPECT_EQ(screen.keys_read, 0);
}

TEST_F(KitList, BoxThatWouldLeaveTheScreenIsMovedOntoIt) {
    kit::PopupList list;
    fill(list);
    // Left there, the 12 by 12 box would reach row 31 and column 86.
    list.set_place(20, 75);
    // The moved box ends on row 24, the row fill gave to the help text.
    list.set_help_place(-1, 0);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        EXPECT_EQ(s.cell(13, 68).ch, 0xC9);  // 12 rows and 12 columns fit from row 13, column 68
        EXPECT_EQ(s.cell(24, 79).ch, 0xBC);
    };
    EXPECT_EQ(run(list, {keys::ESC}), std::nullopt);
}

TEST_F(KitList, OneColourListKeepsAVisibleHighlight) {
    // Colour 9 is 0x17 on a colour display; its reverse 0x71 is logical colour 1.
    MenuColours c = kit::one_colour(9);
    EXPECT_EQ(c.item, 9);
    EXPECT_EQ(c.frame, 9);
    EXPECT_EQ(c.background, 9);
    // Compares the attribute, not the colour number, since the swapped halves of 0x17 are what
    // make the highlight visible.
    EXPECT_EQ(attr(c.highlight), 0x71);
    // A colour whose reverse is nowhere in the table keeps the fallback.
    kit::set_colour(200, 0x5A);
    // 0x5A reversed is 0xA5; with no table entry holding it, the second argument, 24, is used.
    EXPECT_EQ(kit::one_colour(200, 24).highlight, 24);
    // Overwrites entry 200 with the attribute of colour 8, so that 0x5A does not stay in the
    // table.
    kit::set_colour(200, kit::colour_attribute(200 - 192));
}

}  // namespace
