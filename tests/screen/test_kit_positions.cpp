// Places that come from window images and catalogues may hold any number: the kit keeps them in
// range where they enter it, clips what falls outside the window, and never overflows.
#include <climits>
#include <string>

#include "kit/form.h"
#include "support/kit_fixture.h"

namespace {

class KitPositions : public testing_support::KitScreen {
protected:
    void SetUp() override {
        KitScreen::SetUp();
        window = kit::OwnedWindow(kit::create_window(5, 20, 9));
        kit::set_visible_part(window, 2, 10, 5, 20, 0);
        kit::show_window(window);
    }
    void TearDown() override {
        window.reset();
        KitScreen::TearDown();
    }
    // The window's cells as the screen shows them.
    std::string window_text() {
        std::string t;
        for (int r = 0; r < 5; ++r) t += screen.text(2 + r, 10, 20);
        return t;
    }
    kit::OwnedWindow window;
};

struct Place {
    const char* name;
    int row, col;
};

TEST_F(KitPositions, TextOutsideTheWindowIsClippedAndTheCursorStaysBeyondIt) {
    const Place places[] = {
        {"the largest column", 1, INT_MAX},
        {"the largest row", INT_MAX, 1},
        {"the smallest column", 1, INT_MIN},
        {"the smallest row", INT_MIN, 1},
        {"a column just past the 16-bit range", 1, 65536},
    };
    const std::string blank = window_text();
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(kit::write_text(window, p.row, p.col, "texto"));
        EXPECT_EQ(window_text(), blank);
        int row, col;
        ASSERT_TRUE(kit::get_cursor(window, row, col));
        // Past the last cell the cursor goes on in the direction it was sent, never round.
        EXPECT_EQ(row > 0, p.row > 0);
        EXPECT_EQ(col > 0, p.col > 0);
    }
    // Rows below the window, line after line, with the output wrapping.
    kit::set_output_modes(window, true, false, false);
    ASSERT_TRUE(kit::write_text(window, INT_MAX, 0, "uno\ndos\ntres que llega al borde derecho"));
    EXPECT_EQ(window_text(), blank);
    int row, col;
    kit::get_cursor(window, row, col);
    EXPECT_GT(row, 5);
    // Writing goes on where the cursor is: still outside, still nothing drawn.
    kit::set_output_modes(window, false, false, false);
    kit::write_text(window, 1, INT_MAX, "a");
    kit::write_text(window, kit::AT_CURSOR, kit::AT_CURSOR, "bcdef");
    EXPECT_EQ(window_text(), blank);
}

TEST_F(KitPositions, LabelsCursorsAndVisiblePartsFarOutsideAreClipped) {
    const std::string blank = window_text();
    kit::set_label(window, kit::SIDE_TOP, INT_MAX, "arriba", 5);
    kit::set_label(window, kit::SIDE_RIGHT, INT_MAX - 1, "derecha", 5);
    kit::set_label_position(window, kit::SIDE_TOP, INT_MAX);
    kit::set_cursor_shown(window, true);
    kit::set_cursor(window, INT_MAX, INT_MAX);
    kit::paint(window, 1, INT_MAX - 2, INT_MAX, 5);
    EXPECT_EQ(window_text(), blank);
    EXPECT_FALSE(screen.grid().cursor_visible);
    // A visible part at the far end of the numbers shows nothing of the window.
    kit::set_visible_part(window, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    kit::write_text(window, 0, 0, "x");
    const kit::Grid& g = screen.grid();
    for (int r = 0; r < kit::SCREEN_ROWS; ++r)
        for (int c = 0; c < kit::SCREEN_COLS; ++c) ASSERT_EQ(g.cells[r][c].ch, ' ') << r << "," << c;
}

TEST_F(KitPositions, AFormFieldPlacedFarOutsideIsClippedAndStillRuns) {
    const std::string blank = window_text();
    char text[8] = "abc";
    int16_t number = 7;
    kit::Form form(2, 1);
    ASSERT_TRUE(
        form.define_field(0, kit::FieldType::Text, 1, INT_MAX, kit::TextBuffer{text, sizeof text}, "", 6, "Etiqueta "));
    ASSERT_TRUE(form.define_field(1, kit::FieldType::Int16, INT_MAX, 2, &number, "", 4, "N "));
    ASSERT_TRUE(form.define_prompt(0, INT_MIN, INT_MAX, "ayuda", 5));
    screen.push_keys({'z', kit::keys::ENTER, '9', kit::keys::ENTER});
    EXPECT_EQ(form.run(window), kit::FORM_ACCEPTED);
    EXPECT_EQ(window_text(), blank);
    EXPECT_STREQ(text, "z");  // the fields work; only their drawing is outside
    EXPECT_EQ(number, 9);
}

}  // namespace
