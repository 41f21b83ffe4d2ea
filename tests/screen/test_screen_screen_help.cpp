// Help on the screens, on the headless screen: the help key opens each screen's help window with
// its purpose and keys from the catalogue and gives the screen back as it was; the bottom rows
// name the keys; leaving the program asks once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/program_screens.h"
#include "app/run_state.h"
#include "catalogue/records.h"
#include "kit/help_window.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "model/screens/model_selection.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "settings/screens/settings_file_dialogs.h"
#include "settings/screens/settings_form.h"
#include "settings/screens/settings_menu.h"
#include "support/settings_screen.h"
#include "support/shipped_main_menu.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

std::string program(int n) { return text::program_text(n); }

std::string whole_screen(kit::HeadlessBackend& s) {
    std::string all;
    for (int r = 0; r < kit::SCREEN_ROWS; ++r) all += s.text(r) + "\n";
    return all;
}

class ScreenHelp : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        screen.on_key = [this](kit::HeadlessBackend& s) { waits.push_back(whole_screen(s)); };
    }
    // Whether the screen at key wait `k` shows the help window with these catalogue lines (the
    // first words of each, which the window may have wrapped further on).
    void expect_help_at(size_t k, const std::vector<int>& lines) {
        ASSERT_LT(k, waits.size());
        EXPECT_NE(waits[k].find(" " + program(800) + " "), std::string::npos) << waits[k];
        EXPECT_NE(waits[k].find(" " + program(802) + " "), std::string::npos) << waits[k];
        for (int n : lines)
            EXPECT_NE(waits[k].find(program(n).substr(0, 30)), std::string::npos) << n << "\n" << waits[k];
        if (k > 0) {
            EXPECT_EQ(waits[k - 1].find(" " + program(802) + " "), std::string::npos);
        }
    }
    // The menus' bottom row: the highlighted entry's help, and the help key at its right end.
    void expect_help_key_on_bottom_row(size_t k) {
        ASSERT_LT(k, waits.size());
        std::string bottom = waits[k].substr(size_t(24) * 81, 80);
        std::string hint = program(801);
        EXPECT_EQ(bottom.substr(79 - hint.size(), hint.size()), hint) << bottom;
    }
    std::vector<std::string> waits;
};

TEST_F(ScreenHelp, F1AndTheQuestionMarkOpenTheMainMenusHelpAndTheMenuGoesOn) {
    for (int key : {int(keys::F1), int('?')}) {
        SCOPED_TRACE(key);
        waits.clear();
        RunState run;
        ShippedMainMenu m(run);
        // The help key on the bar and in an open pull-down; any key closes the help.
        screen.push_keys({key, ' ', keys::DOWN, key, 'x', keys::ESC, keys::ESC});
        m.menu.run(MainMenuScreens{});
        EXPECT_EQ(screen.keys_left(), 0u);
        ASSERT_EQ(waits.size(), 7u);
        expect_help_at(1, {810, 820, 821, 822, 823, 824, 836});
        EXPECT_EQ(waits[2], waits[0]) << "the bar as it was";
        expect_help_at(4, {810});
        EXPECT_EQ(waits[5], waits[3]) << "the pull-down as it was";
        expect_help_key_on_bottom_row(0);
    }
}

TEST_F(ScreenHelp, F1OpensTheSettingsMenusHelp) {
    SettingsFiles files;
    SettingsMenuContext context;
    context.offline = true;
    context.model = "KVX1201A";
    context.groups = {find_group('G'), find_group('P')};
    context.files = &files;
    screen.push_keys({keys::F1, ' ', keys::ESC});
    EXPECT_EQ(settings_menu(context, *find_group('P')), 1);
    ASSERT_EQ(waits.size(), 3u);
    expect_help_at(1, {811, 820, 825, 836});
    EXPECT_EQ(waits[2], waits[0]);
    expect_help_key_on_bottom_row(0);
}

// The settings form: F1, or '?' in a number field, shows its help; Ctrl+S accepts it; the keys row
// names Ctrl+S and the help key.
TEST_F(ScreenHelp, TheSettingsFormsHelpAndItsAcceptKeys) {
    GroupRecord& p = *find_group('P');
    screen.push_keys({keys::F1, ' ', '?', ' ', '2', '0', kit::FORM_ACCEPT_KEY});
    EXPECT_EQ(edit_settings_group(p, "KVX1201A", 'C'), 1) << "Ctrl+S accepts";
    ASSERT_EQ(waits.size(), 7u);
    expect_help_at(1, {812, 826, 827, 828, 829, 836});
    expect_help_at(3, {812});
    EXPECT_EQ(waits[2], waits[0]);
    float pickup;
    std::memcpy(&pickup, p.storage, 4);
    EXPECT_FLOAT_EQ(pickup, 20.0f) << "the value typed is taken";
    int row, col;
    std::string keys_row = program(500);
    text::program_text(msg::FORM_KEYS, &row, &col);
    EXPECT_EQ(waits[0].substr(size_t(row) * 81 + size_t(col), keys_row.size()), keys_row);
    EXPECT_NE(keys_row.find("Ctrl+S"), std::string::npos);
}

TEST_F(ScreenHelp, TheFileListNamesItsKeysOnTheBottomRowAndF1OpensItsHelp) {
    write_file(dir / "ajs/ONE.AJS", "x");
    screen.push_keys({keys::F1, ' ', keys::ESC});
    EXPECT_FALSE(choose_file(SETTINGS_PATTERN, 6, 34));
    ASSERT_EQ(waits.size(), 3u);
    expect_help_at(1, {815, 832, 833, 836});
    EXPECT_EQ(waits[2], waits[0]);
    std::string bottom = waits[0].substr(size_t(24) * 81, 80);
    EXPECT_EQ(bottom.substr(2, program(837).size()), program(837));
    expect_help_key_on_bottom_row(0);
}

// The form's option list, which the form's keys row says takes the help key, opens a help of
// its own and names the key on its bottom row; the list goes on as it was.
TEST_F(ScreenHelp, TheFormsOptionListHasItsHelp) {
    screen.push_keys({keys::F1, ' ', keys::ESC, keys::ESC});
    EXPECT_EQ(edit_settings_group(*find_group('G'), "KVX1201A", 'C'), 0);
    ASSERT_EQ(waits.size(), 4u);
    expect_help_at(1, {1030, 832, 833, 836});
    EXPECT_EQ(waits[2], waits[0]);
    expect_help_key_on_bottom_row(0);
}

// The relay-number dialog of first contact: F1 says what the number is and what its keys do.
TEST_F(ScreenHelp, TheRelayNumberDialogHasItsHelp) {
    screen.push_keys({keys::F1, ' ', keys::ESC});
    std::string number = "1";
    EXPECT_FALSE(ask_relay_number(number, 35, "Port COM1"));
    ASSERT_EQ(waits.size(), 3u);
    expect_help_at(1, {1031, 835, 836});
    EXPECT_EQ(waits[2], waits[0]);
}

TEST_F(ScreenHelp, TheErrorWindowNamesTheKeyThatClosesIt) {
    screen.push_key(' ');
    show_error("Something went wrong");
    ASSERT_EQ(waits.size(), 1u);
    // Its bottom frame line: screen row 16, the window standing at rows 8 to 16.
    EXPECT_NE(waits[0].substr(size_t(16) * 81, 80).find(" " + program(768) + " "), std::string::npos) << waits[0];
}

// A help text too long for the row is cut two blanks before the keys, which keep their place.
TEST_F(ScreenHelp, AHelpLineGivesWayToTheKeysAtItsRightEnd) {
    kit::HelpLine line;
    line.place(24, 2);
    line.show(std::string(90, 'x'), 7, "F1 Help");
    std::string row = screen.text(24);
    EXPECT_EQ(row.substr(2, 68), std::string(68, 'x'));
    EXPECT_EQ(row.substr(70), "  F1 Help ");
    line.show("short", 7, "F1 Help");
    EXPECT_EQ(screen.text(24).substr(2, 8), "short   ");
    EXPECT_EQ(screen.text(24).substr(72), "F1 Help ");
    line.show(std::string(90, 'y'), 7);  // no keys: the whole row is the text's
    EXPECT_EQ(screen.text(24).substr(2), std::string(78, 'y'));
}

TEST(HelpWindow, WrapsItsLinesAtBlanksAndCutsWordsLongerThanALine) {
    EXPECT_EQ(kit::wrap_text("one two three", 7), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(kit::wrap_text("  spaced   out  ", 20), (std::vector<std::string>{"spaced out"}));
    EXPECT_EQ(kit::wrap_text("abcdefghij kl", 4), (std::vector<std::string>{"abcd", "efgh", "ij", "kl"}));
    EXPECT_EQ(kit::wrap_text("", 10), (std::vector<std::string>{""}));
}

// Leaving asks once: whether to leave values neither written nor saved when there are any, else
// whether to leave Telvara at all; a no keeps the menu running.
TEST_F(ScreenHelp, LeavingTelvaraAsksOneQuestion) {
    RunState run;
    ShippedMainMenu m(run);
    MainMenuScreens screens = program_screens(run);
    // Nothing changed: the question of leaving. No stays, yes leaves, by Esc and by the exit item.
    for (int key : {int(keys::ESC), int('e')}) {
        SCOPED_TRACE(key);
        waits.clear();
        screen.push_keys({key, 'N', key, 'S'});
        m.menu.run(screens);
        EXPECT_EQ(screen.keys_left(), 0u);
        ASSERT_EQ(waits.size(), 4u);
        for (size_t k : {size_t(1), size_t(3)}) {
            EXPECT_NE(waits[k].find(program(840)), std::string::npos) << waits[k];
            EXPECT_EQ(waits[k].find(program(742)), std::string::npos);
        }
        EXPECT_EQ(waits[2].find(program(840)), std::string::npos) << "the menu again after no";
    }
    // A value changed and neither written nor saved: that question alone.
    GroupRecord& p = *find_group('P');
    SettingsMenuContext kept;
    kept.groups = offered_settings_groups(run.model.menu_selection);
    kept.kept = &run.kept_copies;
    keep_all_groups(kept);
    float changed = 42.0f;
    std::memcpy(p.storage, &changed, 4);
    waits.clear();
    screen.push_keys({keys::ESC, 'n', keys::ESC, 'y'});
    m.menu.run(screens);
    EXPECT_EQ(screen.keys_left(), 0u);
    ASSERT_EQ(waits.size(), 4u);
    for (size_t k : {size_t(1), size_t(3)}) {
        EXPECT_NE(waits[k].find(program(742)), std::string::npos) << waits[k];
        EXPECT_EQ(waits[k].find(program(840)), std::string::npos) << "one question, not two";
    }
}

}  // namespace
