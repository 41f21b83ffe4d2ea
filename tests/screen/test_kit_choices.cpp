// Yes/no lists and button groups on the headless screen.
#include <string>
#include <vector>

#include "kit/choices.h"
#include "support/kit_fixture.h"

namespace {

namespace keys = kit::keys;
using kit::Form;

class KitChoices : public testing_support::KitScreen {
protected:
    void SetUp() override {
        KitScreen::SetUp();
        kit::form_style() = kit::FormStyle{};
        kit::form_style().yes_chars = "1";
        kit::form_style().no_chars = "0";
        kit::form_style().field_colour = 17;
        kit::form_style().prompt_colour = 9;
        window = kit::OwnedWindow(kit::create_window(14, 60, 9));
        kit::set_visible_part(window, 0, 0, 14, 60, 0);
        kit::show_window(window);
    }
    void TearDown() override {
        window.reset();
        kit::form_style() = kit::FormStyle{};
        KitScreen::TearDown();
    }
    int run(Form& f, const std::vector<int>& script) {
        for (int k : script) screen.push_key(k);
        return f.run(window);
    }
    std::string column(int row, int col, int n) {
        std::string s;
        for (int r = 0; r < n; ++r) s.push_back(char(screen.cell(row + r, col).ch));
        return s;
    }
    kit::OwnedWindow window;
};

TEST_F(KitChoices, YesNoListOfSixteenScrollsToItsEnd) {
    // Two bytes of bits, most significant first: 0xA5 0x0F.
    std::vector<int16_t> bits = {1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<int16_t*> values;
    for (int16_t& b : bits) values.push_back(&b);
    std::vector<int> moves;
    Form f(1, 0);
    ASSERT_TRUE(kit::define_yes_no_list(f, 0, 2, 40, values, 8, [&](int k) { moves.push_back(k); }));
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(column(2, 40, 8), "10100101");
            EXPECT_EQ(s.cell(2, 40).attr, attr(17));
            EXPECT_EQ(s.cell(10, 40).ch, ' ');  // eight at a time
        }
        if (s.keys_read == 15) {  // on the last entry: entries 8 to 15 shown
            EXPECT_EQ(column(2, 40, 8), "00001111");
            const kit::Grid& g = s.grid();
            EXPECT_EQ(g.cursor_row, 9);
            EXPECT_EQ(g.cursor_col, 40);
        }
        if (s.keys_read == 17) {
            EXPECT_EQ(column(2, 40, 8), "00001110");
        }
    };
    for (int k = 0; k < 15; ++k) screen.push_key(keys::DOWN);
    // "0" sets the last entry to 0 (the cursor stays: there is no entry after it); a letter is
    // not one of the accepted characters; then Down on the last entry and F10.
    EXPECT_EQ(run(f, {'0', 'Y', keys::DOWN, keys::F10}), kit::FORM_ACCEPTED);
    EXPECT_EQ(bits[15], 0);
    EXPECT_EQ(bits[14], 1);
    std::vector<int> expected;
    for (int k = 0; k < 16; ++k) expected.push_back(k);
    EXPECT_EQ(moves, expected);
}

TEST_F(KitChoices, YesNoCharactersSetAndMoveOn) {
    std::vector<int16_t> bits(10, 0);
    std::vector<int16_t*> values;
    for (int16_t& b : bits) values.push_back(&b);
    Form f(1, 0);
    ASSERT_TRUE(kit::define_yes_no_list(f, 0, 1, 1, values));
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 6) {
            EXPECT_EQ(column(1, 1, 8), "01000001");
        }  // entries 2 to 9
    };
    // 1, 1, 0, 1 type through; End; Space turns the last over; PgUp jumps back eight; Home.
    EXPECT_EQ(run(f, {'1', '1', '0', '1', keys::END, ' ', keys::PGUP, '1', keys::HOME, '0', keys::ENTER}),
              kit::FORM_ACCEPTED);
    EXPECT_EQ(bits, (std::vector<int16_t>{0, 1, 0, 1, 0, 0, 0, 0, 0, 1}));
}

TEST_F(KitChoices, OneOfEightChoosingOneClearsTheOthers) {
    // The byte 2: only bit 1, which is value 6 of eight (most significant first).
    std::vector<int16_t> v = {0, 0, 0, 0, 0, 0, 1, 0};
    std::vector<kit::Button> buttons;
    for (int k = 0; k < 8; ++k) buttons.push_back({2 + k, 4, "Curve " + std::to_string(k), &v[size_t(k)]});
    Form f(1, 1);
    ASSERT_TRUE(kit::define_button_group(f, 0, kit::ButtonMode::OneOfEight, buttons));
    f.define_prompt(0, 11, 2, "Space chooses", 19);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(s.text(8, 4, 11), "(*) Curve 6");
            EXPECT_EQ(s.text(9, 4, 11), "( ) Curve 7");
            EXPECT_EQ(s.cell(8, 5).attr, attr(17));
            EXPECT_EQ(s.cell(8, 8).attr, attr(9));
            EXPECT_EQ(s.text(11, 2, 13), "Space chooses");
            const kit::Grid& g = s.grid();  // the cursor starts on the chosen button
            EXPECT_EQ(g.cursor_row, 8);
            EXPECT_EQ(g.cursor_col, 5);
        }
        if (s.keys_read == 2) {
            EXPECT_EQ(s.text(8, 4, 3), "( )");
            EXPECT_EQ(s.text(9, 4, 3), "(*)");
        }
    };
    EXPECT_EQ(run(f, {keys::DOWN, ' ', keys::F10}), kit::FORM_ACCEPTED);
    EXPECT_EQ(v, (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, 1}));

    // Enter chooses the button under the cursor and accepts; Down past the last one stays.
    EXPECT_EQ(run(f, {keys::UP, keys::UP, keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(v, (std::vector<int16_t>{0, 0, 0, 0, 0, 1, 0, 0}));
    EXPECT_EQ(run(f, {keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN, keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(v, (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, 1}));
    // Abandoned, the group leaves what the user set; the screen decides what to keep.
    EXPECT_EQ(run(f, {keys::UP, ' ', keys::ESC}), kit::FORM_ABANDONED);
    EXPECT_EQ(v[6], 1);
}

TEST_F(KitChoices, IndependentButtonsToggleEachOnItsOwn) {
    std::vector<int16_t> v = {1, 0, 0};
    std::vector<kit::Button> buttons = {{1, 1, "A", &v[0]}, {2, 1, "B", &v[1]}, {3, 1, "C", &v[2]}};
    Form f(1, 0);
    ASSERT_TRUE(kit::define_button_group(f, 0, kit::ButtonMode::Independent, buttons));
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(s.text(1, 1, 5) + s.text(2, 1, 5), "[X] A[ ] B");
        }
    };
    EXPECT_EQ(run(f, {' ', keys::DOWN, keys::DOWN, ' ', keys::ENTER}), kit::FORM_ACCEPTED);
    EXPECT_EQ(v, (std::vector<int16_t>{0, 0, 1}));
    EXPECT_EQ(screen.text(1, 1, 3), "[ ]");
    EXPECT_EQ(screen.text(3, 1, 3), "[X]");
}

TEST_F(KitChoices, ExitCallbackRefusalPutsTheValuesBack) {
    std::vector<int16_t> v = {1, 0};
    std::vector<kit::Button> buttons = {{1, 1, "A", &v[0]}, {2, 1, "B", &v[1]}};
    Form f(1, 0);
    kit::define_button_group(f, 0, kit::ButtonMode::OneOfEight, buttons);
    f.on_field_exit([&](Form&, int) { return v[1] ? 0 : 1; });
    EXPECT_EQ(run(f, {keys::DOWN, ' ', keys::F10, keys::ESC}), kit::FORM_ABANDONED);
    EXPECT_EQ(v, (std::vector<int16_t>{1, 0}));
}

TEST_F(KitChoices, BadDefinitionsAreRefused) {
    int16_t x = 0;
    Form f(1, 0);
    EXPECT_FALSE(kit::define_yes_no_list(f, 0, 0, 0, {}));
    EXPECT_FALSE(kit::define_yes_no_list(f, 0, 0, 0, {&x, nullptr}));
    EXPECT_FALSE(kit::define_yes_no_list(f, 1, 0, 0, {&x}));
    EXPECT_FALSE(kit::define_button_group(f, 0, kit::ButtonMode::Independent, {{0, 0, "A", nullptr}}));
}

}  // namespace
