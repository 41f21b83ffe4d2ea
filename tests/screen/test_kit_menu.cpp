// Menu bars with pull-downs on the headless screen.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/menu.h"
#include "support/kit_fixture.h"

namespace {

using testing_support::KIT_COLOURS;
namespace keys = kit::keys;

enum Id { EDIT = 1, FILE_ = 2, RELAY = 3, SWAP = 4, QUIT = 5, LOAD = 21, SAVE = 22, READ = 31, WRITE = 32 };

class KitMenu : public testing_support::KitScreen {
protected:
    void SetUp() override {
        KitScreen::SetUp();
        bar = make_bar();
    }
    void TearDown() override {
        bar.reset();
        KitScreen::TearDown();
    }
    // A bar like the settings menu's: two plain entries, two pull-downs, one disabled entry.
    std::unique_ptr<kit::MenuBar> make_bar() {
        auto b = std::make_unique<kit::MenuBar>();
        b->add_entry(EDIT, "Edit", "Edit the values");
        b->add_pulldown(FILE_, "File", "Settings files");
        b->add_item(FILE_, LOAD, "Load", "Load from a file");
        b->add_item(FILE_, SAVE, "Save", "Save to a file");
        b->add_pulldown(RELAY, "Relay", "The relay");
        b->add_item(RELAY, READ, "Read", "Read from the relay");
        b->add_item(RELAY, WRITE, "Write", "Write to the relay");
        b->add_entry(SWAP, "Swap", "Make active");
        b->add_entry(QUIT, "Quit", "Leave");
        b->set_look(look());
        b->set_help_place(24, 1);
        b->set_enabled(SWAP, false);
        return b;
    }
    std::optional<int> run(const std::vector<int>& script) {
        for (int k : script) screen.push_key(k);
        return bar->run();
    }
    // Screen columns of the bar texts: the bar starts at column 2, its texts after the frame and
    // one blank, three blanks apart.
    static constexpr int EDIT_COL = 4, FILE_COL = 11, RELAY_COL = 18, SWAP_COL = 26, QUIT_COL = 33;

    std::unique_ptr<kit::MenuBar> bar;
};

TEST_F(KitMenu, DrawsTheBarAtItsPlaceWithHelpLineAndShadow) {
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read != 0) return;
        EXPECT_EQ(s.cell(2, 2).ch, 0xDA);  // single-line frame corner
        EXPECT_EQ(s.cell(2, 3).ch, 0xC4);
        EXPECT_EQ(s.cell(2, 3).attr, attr(KIT_COLOURS.frame));
        EXPECT_EQ(s.text(3, EDIT_COL, 4), "Edit");
        EXPECT_EQ(s.text(3, FILE_COL, 4), "File");
        EXPECT_EQ(s.text(3, RELAY_COL, 5), "Relay");
        EXPECT_EQ(s.text(3, QUIT_COL, 4), "Quit");
        // The first entry is highlighted; the others show their hot key in its colour.
        EXPECT_EQ(s.cell(3, EDIT_COL).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.cell(3, EDIT_COL + 3).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.cell(3, FILE_COL).attr, attr(KIT_COLOURS.hot_key));
        EXPECT_EQ(s.cell(3, FILE_COL + 1).attr, attr(KIT_COLOURS.item));
        EXPECT_EQ(s.cell(3, SWAP_COL).attr, attr(KIT_COLOURS.disabled));
        EXPECT_EQ(s.cell(3, SWAP_COL + 3).attr, attr(KIT_COLOURS.disabled));
        EXPECT_EQ(s.cell(3, EDIT_COL - 1).attr, attr(KIT_COLOURS.background));
        // Shadow: right of and below the bar, offset by one cell.
        int right = QUIT_COL + 4 + 2;
        EXPECT_EQ(s.cell(3, right).ch, 219);
        EXPECT_EQ(s.cell(3, right).attr, attr(KIT_COLOURS.shadow));
        EXPECT_EQ(s.cell(5, 3).ch, 219);
        EXPECT_EQ(s.cell(2, right).ch, ' ');
        // Help line of the highlighted entry, the rest of the row cleared.
        EXPECT_EQ(s.text(24, 1), std::string("Edit the values") + std::string(79 - 15, ' '));
        EXPECT_EQ(s.cell(24, 1).attr, attr(KIT_COLOURS.item));
    };
    EXPECT_EQ(run({keys::ESC}), std::nullopt);
    EXPECT_EQ(screen.keys_read, 1);
}

TEST_F(KitMenu, KeysChooseEntries) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::optional<int> chosen;
    };
    const std::vector<Case> cases = {
        {"Esc on the bar", {keys::ESC}, std::nullopt},
        {"Enter on a bar entry", {keys::ENTER}, EDIT},
        {"Right skips the disabled entry", {keys::RIGHT, keys::RIGHT, keys::RIGHT, keys::ENTER}, QUIT},
        {"Left wraps to the end", {keys::LEFT, keys::ENTER}, QUIT},
        {"hot key of a disabled entry is ignored", {'s', 'q'}, QUIT},
        {"hot key opens a pull-down, its item's hot key chooses", {'f', 's'}, SAVE},
        {"hot keys ignore case", {'R', 'W'}, WRITE},
        {"Down opens, Down moves, Enter chooses", {keys::RIGHT, keys::DOWN, keys::DOWN, keys::ENTER}, SAVE},
        {"Up wraps inside a pull-down", {keys::RIGHT, keys::ENTER, keys::UP, keys::ENTER}, SAVE},
        {"Esc closes the pull-down, then leaves", {'f', keys::ESC, keys::ESC}, std::nullopt},
        {"after Esc the bar goes on", {'f', keys::ESC, keys::RIGHT, keys::ENTER, keys::ENTER}, READ},
        {"Right in a pull-down opens the next one", {'f', keys::RIGHT, keys::ENTER}, READ},
        {"Right from the last pull-down reaches a plain entry", {'r', keys::RIGHT, keys::ENTER}, QUIT},
        {"Enter on an item of the remembered pull-down", {'r', keys::DOWN, keys::ESC, keys::ENTER, keys::ENTER}, WRITE},
    };
    for (const Case& c : cases) {
        bar = make_bar();
        EXPECT_EQ(run(c.keys), c.chosen) << c.what;
        EXPECT_EQ(screen.keys_left(), 0u) << c.what;
    }
}

TEST_F(KitMenu, DisabledItemsAndPullDownsAreSkippedAndNeverChosen) {
    bar->set_enabled(LOAD, false);
    // The pull-down opens on its first enabled item; the disabled one's hot key chooses nothing:
    // it rings the bell and puts its help on the help line, as a disabled head's does on the bar;
    // the highlight wraps past it.
    std::string help_after_hot_key;
    int beeps_after_hot_key = -1;
    const int beeps = screen.beeps;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 2) {
            help_after_hot_key = s.text(24, 1, 17);
            beeps_after_hot_key = s.beeps - beeps;
        }
        if (s.keys_read != 1) return;
        EXPECT_EQ(s.text(6, FILE_COL, 4), "Load");
        EXPECT_EQ(s.cell(6, FILE_COL).attr, attr(KIT_COLOURS.disabled));
        EXPECT_EQ(s.text(7, FILE_COL, 4), "Save");
        EXPECT_EQ(s.cell(7, FILE_COL).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.text(24, 1, 15), "Save to a file ");
    };
    EXPECT_EQ(run({'f', 'l', keys::DOWN, keys::DOWN, keys::ENTER}), SAVE);
    EXPECT_EQ(help_after_hot_key, "Load from a file ");
    EXPECT_EQ(beeps_after_hot_key, 1);

    // A disabled pull-down cannot be opened, by hot key or by the highlight, and is drawn so.
    bar = make_bar();
    bar->set_enabled(RELAY, false);
    EXPECT_FALSE(bar->is_enabled(RELAY));
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(s.cell(3, RELAY_COL).attr, attr(KIT_COLOURS.disabled));
        }
    };
    EXPECT_EQ(run({'r', keys::RIGHT, keys::RIGHT, keys::ENTER}), QUIT);

    // Enabled again at run time, it can be chosen.
    bar->set_enabled(RELAY, true);
    screen.on_key = nullptr;
    EXPECT_EQ(run({'r', keys::ENTER}), READ);
}

TEST_F(KitMenu, PullDownHangsBelowItsEntryWithTheHelpOfItsItem) {
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read != 2) return;
        // Below the bar (rows 2 to 4): frame on row 5, items from row 6, texts under "Relay".
        EXPECT_EQ(s.cell(5, RELAY_COL - 2).ch, 0xDA);
        EXPECT_EQ(s.text(6, RELAY_COL, 4), "Read");
        EXPECT_EQ(s.cell(6, RELAY_COL).attr, attr(KIT_COLOURS.hot_key));
        EXPECT_EQ(s.text(7, RELAY_COL, 5), "Write");
        EXPECT_EQ(s.cell(7, RELAY_COL - 1).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.cell(7, RELAY_COL + 5).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.cell(8, RELAY_COL - 2).ch, 0xC0);
        EXPECT_EQ(s.cell(9, RELAY_COL + 5).ch, 219);  // its shadow
        // The bar keeps its own entry highlighted; the help line follows the pull-down.
        EXPECT_EQ(s.cell(3, RELAY_COL).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.text(24, 1, 20), "Write to the relay  ");
    };
    EXPECT_EQ(run({'r', keys::DOWN, keys::ESC, keys::ESC}), std::nullopt);
    EXPECT_EQ(screen.keys_read, 4);
}

TEST_F(KitMenu, RemembersTheHighlightBetweenRunsAndKeepsOnlyTheBarWindow) {
    EXPECT_EQ(run({keys::RIGHT, keys::DOWN, keys::DOWN, keys::ENTER}), SAVE);
    EXPECT_EQ(bar->highlighted(), FILE_);
    // The bar stays on the screen between runs; pull-down and help line are gone.
    EXPECT_EQ(kit::window_count(), windows_before + 1);
    EXPECT_EQ(screen.text(3, FILE_COL, 4), "File");
    EXPECT_EQ(screen.cell(3, FILE_COL).attr, attr(KIT_COLOURS.highlight));
    EXPECT_NE(screen.text(24, 1, 4), "Save");

    // Enter opens the remembered pull-down on its remembered item.
    EXPECT_EQ(run({keys::ENTER, keys::ENTER}), SAVE);
    EXPECT_EQ(run({keys::ESC}), std::nullopt);
    EXPECT_EQ(bar->highlighted(), FILE_);

    // A remembered entry disabled meanwhile hands the highlight on.
    bar->set_enabled(FILE_, false);
    EXPECT_EQ(run({keys::ENTER}), EDIT);
}

TEST_F(KitMenu, WindowsGoWhenARunEndsByException) {
    screen.push_key('f');
    EXPECT_THROW(bar->run(), kit::ScriptExhausted);
    EXPECT_EQ(kit::window_count(), windows_before + 1);
    bar.reset();
    EXPECT_EQ(kit::window_count(), windows_before);
}

TEST_F(KitMenu, LongPullDownScrollsToKeepEveryItemReachable) {
    kit::MenuBar b;
    b.add_pulldown(1, "Settings", "");
    for (int k = 0; k < 30; ++k) b.add_item(1, 100 + k, "Group " + std::to_string(k), "");
    b.set_look(look());
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read != 2) return;
        // From row 5 the pull-down fits 17 items above row 24; Up wrapped to the last item.
        EXPECT_EQ(s.text(6, 4, 8), "Group 13");
        EXPECT_EQ(s.text(22, 4, 8), "Group 29");
        EXPECT_EQ(s.cell(22, 4).attr, attr(KIT_COLOURS.highlight));
        EXPECT_EQ(s.cell(23, 2).ch, 0xC0);
        EXPECT_EQ(s.cell(5, 12).ch, kit::ARROW_UP);
        EXPECT_EQ(s.cell(5, 12).attr, attr(KIT_COLOURS.marker));
        EXPECT_EQ(s.cell(23, 12).ch, 0xC4);
    };
    for (int k : {keys::ENTER, keys::UP, keys::ENTER}) screen.push_key(k);
    EXPECT_EQ(b.run(), 129);
}

TEST_F(KitMenu, EmptyPullDownOpensAndChoosesNothing) {
    kit::MenuBar b;
    b.add_pulldown(7, "Commands", "Send a command");
    b.add_entry(8, "Exit", "Leave");
    b.set_look(look());
    b.set_spacing(5);
    b.set_place(0, 0);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            EXPECT_EQ(s.text(1, 2 + 8 + 5, 4), "Exit");
        }  // spacing 5
        if (s.keys_read == 2) {
            EXPECT_EQ(s.cell(3, 0).ch, 0xDA);  // an empty box below "Commands"
            EXPECT_EQ(s.cell(4, 0).ch, 0xC0);
        }
    };
    for (int k : {keys::DOWN, keys::ENTER, keys::DOWN, keys::ESC, keys::RIGHT, keys::ENTER}) screen.push_key(k);
    EXPECT_EQ(b.run(), 8);
    EXPECT_FALSE(b.add_entry(8, "Again", ""));
    EXPECT_FALSE(b.add_item(8, 9, "Not a pull-down", ""));
}

}  // namespace
