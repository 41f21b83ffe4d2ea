// The kit recomposes only the screen rows that changed and presents nothing when nothing did:
// what it presents must always be what a full composition of the window stack gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/headless.h"

namespace {

class ScreenUpdates : public ::testing::Test {
protected:
    void SetUp() override { kit::set_backend(&screen); }
    void TearDown() override {
        for (kit::WindowId w : {lower, upper})
            if (w > 0) kit::destroy_window(w);
        kit::set_backend(nullptr);
    }
    // After a flush the presented screen equals a full composition, cell by cell and cursor.
    void expect_presented_is_composed(const std::string& step) {
        kit::flush();
        const kit::Grid& shown = screen.presented();
        const kit::Grid& full = screen.grid();
        for (int r = 0; r < kit::SCREEN_ROWS; ++r)
            for (int c = 0; c < kit::SCREEN_COLS; ++c)
                ASSERT_EQ(shown.cells[r][c], full.cells[r][c]) << step << ": row " << r << ", column " << c;
        EXPECT_EQ(shown.cursor_visible, full.cursor_visible) << step;
        if (full.cursor_visible) {
            EXPECT_EQ(shown.cursor_row, full.cursor_row) << step;
            EXPECT_EQ(shown.cursor_col, full.cursor_col) << step;
        }
    }
    kit::HeadlessBackend screen;
    kit::WindowId lower = -1, upper = -1;
};

TEST_F(ScreenUpdates, WhatIsPresentedIsAlwaysTheWholeStackComposed) {
    lower = kit::create_window(20, 60, 1);
    kit::set_visible_part(lower, 2, 5, 20, 60, 0);
    kit::set_frame(lower, "-|++++", 2);
    kit::set_label(lower, kit::SIDE_RIGHT, 1, "SIDE", 3);
    kit::show_window(lower);
    upper = kit::create_window(6, 30, 4);
    kit::set_visible_part(upper, 8, 20, 6, 30, 0);
    kit::set_shadow(upper, 6, 219, 5);
    kit::show_window(upper);
    expect_presented_is_composed("first screen");

    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"a write into the lower window beneath the upper one",
         [&] { kit::write_text(lower, 8, 10, "under the top window and beyond it"); }},
        {"a write on a label's row", [&] { kit::write_text(lower, 2, 50, "XXXXXXXXXXXXXXXXXXXXXXXXX"); }},
        {"a paint", [&] { kit::paint(lower, 15, 1, 40, 6); }},
        {"the cursor shown in the top window",
         [&] {
             kit::set_cursor_shown(upper, true);
             kit::set_cursor(upper, 2, 3);
         }},
        {"a write that moves the cursor", [&] { kit::write_text(upper, 3, 1, "moved"); }},
        {"a write outside the visible part",
         [&] {
             kit::set_visible_part(upper, 8, 20, 4, 30, 0, 1);
             kit::write_text(upper, 0, 0, "hidden row");
         }},
        {"a cleared window", [&] { kit::clear_window(lower); }},
        {"a colour changed", [&] { kit::set_colour(1, 0x4E); }},
        {"the top window hidden", [&] { kit::hide_window(upper); }},
        {"a write into a hidden window", [&] { kit::write_text(upper, 1, 1, "not on the screen"); }},
        {"the hidden window shown again", [&] { kit::show_window(upper); }},
        {"a window destroyed",
         [&] {
             kit::destroy_window(upper);
             upper = -1;
         }},
    };
    for (const auto& step : steps) {
        step.act();
        expect_presented_is_composed(step.name);
    }
}

TEST_F(ScreenUpdates, NothingIsPresentedWhenNothingChanged) {
    lower = kit::create_window(10, 40, 1);
    kit::show_window(lower);
    kit::write_text(lower, 1, 1, "same text", 2);
    kit::flush();
    int presents = screen.presents;
    // The same text in the same colour, the window shown on top again, the cursor state it had,
    // a colour set to what it is: none of them changes a cell.
    kit::write_text(lower, 1, 1, "same text", 2);
    kit::paint(lower, 1, 1, 9, 2);
    kit::show_window(lower);
    kit::set_cursor_shown(lower, false);
    kit::set_colour(1, kit::colour_attribute(1));
    kit::flush();
    EXPECT_EQ(screen.presents, presents);
    EXPECT_TRUE(kit::holds_text(lower, 1, 1, "same text", 2));
    EXPECT_FALSE(kit::holds_text(lower, 1, 1, "same text", 3));
    EXPECT_FALSE(kit::holds_text(lower, 1, 1, "other", 2));
    kit::write_text(lower, 1, 6, "TEXT", 2);
    kit::flush();
    EXPECT_EQ(screen.presents, presents + 1);
}

}  // namespace
