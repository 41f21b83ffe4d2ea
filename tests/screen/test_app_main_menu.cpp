// The main menu on the headless screen: the bar built from a model's selection, its pull-downs,
// the offline restrictions and the dispatch of every choice.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/program_screens.h"
#include "app/run_state.h"
#include "catalogue/records.h"
#include "kit/headless.h"
#include "message_names.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

// A catalogue with what the KVX family lacks: curve groups, information record kinds, commands,
// and groups whose state is 'R'. Titles are device messages that exist in the catalogue.
GroupRecord test_groups[] = {
    {'*', 20, 'G', 0, 'A', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0},  // 0: settings
    {'*', 24, 'K', 0, 0, 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0},    // 1: curve
    {'1', 20, 'S', 0, 'R', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0},  // 2: settings, 'R' texts
    {'*', 26, 'M', 1, 'R', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0},  // 3: measurements
    {'*', 22, 'G', 0, 'A', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0},  // 4: a second 'G' '*'
    {},
};
InfoRecord test_info[] = {
    {'*', 20, 'E', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr},  // 0
    {'*', 22, 'E', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr},  // 1
    {'9', 24, 'E', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr},  // 2: other variant
    {'*', 26, 'E', 0, 0, 0, {0}, 0, nullptr, 0, nullptr, 0, 0, nullptr, nullptr},  // 3
    {},
};
CommandRecord test_commands[] = {
    {'*', 128, 'T', 0, 0, 0, nullptr, 0, nullptr},  // 0
    {'*', 24, 'U', 0, 0, 0, nullptr, 0, nullptr},   // 1
    {},
};

SelectionEntry entry(char kind, char code, char variant = '*', int16_t order = 0) {
    return SelectionEntry{code, kind, order, variant, 0};
}

// A model offering one of everything the test catalogue has, plus entries that find nothing.
const std::vector<SelectionEntry> FULL_SELECTION = {
    entry('A', 'G'), entry('C', 'K'),         entry('A', 'S', '1'),    entry('A', 'G', '9'), entry('D', 'M'),
    entry('X', 'G'), entry('I', 'E', '*', 1), entry('i', 'E', '*', 0), entry('O', 'T'),      entry('o', 'U'),
};

// Screen columns of the bar texts: the bar's frame at column 2, a blank, then the texts five
// blanks apart.
constexpr int SETTINGS_COL = 4, COMMANDS_COL = 17, INFORMATION_COL = 30, MEASUREMENTS_COL = 46, EXIT_COL = 63;
constexpr int BAR_ROW = 3;
// A pull-down's first item row, and the column of its item texts under the settings head.
constexpr int ITEM_ROW = 6, SETTINGS_ITEM_COL = 4;
// The colour display's menu colours (the configuration's display kind 'C').
const MenuColours COLOURS = menu_colours('C');

// One call of a screen the menu opened.
struct Call {
    std::string screen;
    const void* record;
    bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Call& c) { return os << c.screen << "@" << c.record; }

class MainMenuScreen : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        text::load_catalogs('I');
        windows_before = kit::window_count();
        background = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "vacia.win"));
        run.config.display_kind = 'C';
        run.run_mode = MODE_DIRECT;
        std::strcpy(run.model.selected_model, "KVX1*0*A");
        install_catalogue({test_groups, test_info, test_commands});
    }
    void TearDown() override {
        menu.reset();
        background.reset();
        install_catalogue(kvx_catalogue());
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    void select(const std::vector<SelectionEntry>& entries) {
        run.model.menu_selection.entries = entries;
        count_menu_kinds(run.model.menu_selection);
    }
    MainMenu& build() {
        menu = std::make_unique<MainMenu>();
        EXPECT_TRUE(menu->build(run));
        return *menu;
    }
    // Screens that record what they were opened with.
    MainMenuScreens recording() {
        MainMenuScreens s;
        s.settings = [this](GroupRecord& g) { calls.push_back({"settings", &g}); };
        s.curves = [this](GroupRecord& g) { calls.push_back({"curves", &g}); };
        s.measurements = [this](GroupRecord& g) { calls.push_back({"measurements", &g}); };
        s.information = [this](InfoRecord& r) { calls.push_back({"information", &r}); };
        s.command = [this](CommandRecord& c) { calls.push_back({"command", &c}); };
        return s;
    }
    static std::vector<size_t> records(const std::vector<MainMenu::Item>& items) {
        std::vector<size_t> r;
        for (const auto& i : items) r.push_back(i.record);
        return r;
    }
    static uint8_t attr(int logical) { return kit::colour_attribute(logical); }
    static std::string device(int message) { return text::device_text(message); }
    static std::string program(int message) { return text::program_text(message); }

    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    int windows_before = 0;
    kit::OwnedWindow background;
    RunState run;
    std::unique_ptr<MainMenu> menu;
    std::vector<Call> calls;
};

TEST_F(MainMenuScreen, TheBarStandsAtItsPlacesWithItsHelpLineAndTheModelName) {
    select(FULL_SELECTION);
    build();
    std::string help, bar, help_left;
    uint8_t model_attr = 0;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read != 0) return;
        bar = s.text(BAR_ROW, 0, 80);
        help = s.text(24, 2, int(program(301).size()));
        help_left = s.text(24, 1, 1);
        model_attr = s.cell(1, 4).attr;
    };
    screen.push_key(keys::ESC);
    menu->run(recording());
    EXPECT_EQ(bar.substr(SETTINGS_COL, 8), program(300));
    EXPECT_EQ(bar.substr(COMMANDS_COL, 8), program(304));
    EXPECT_EQ(bar.substr(INFORMATION_COL, 11), program(306));
    EXPECT_EQ(bar.substr(MEASUREMENTS_COL, 12), program(302));
    EXPECT_EQ(bar.substr(EXIT_COL, 4), program(308));
    EXPECT_EQ(bar.substr(SETTINGS_COL + 8, 5), std::string(5, ' '));
    // The help line of the highlighted head at message 49's row + 2, its column.
    int row, col;
    text::program_text(msg::MAIN_HELP_PLACE, &row, &col);
    ASSERT_EQ(row + 2, 24);
    ASSERT_EQ(col, 2);
    EXPECT_EQ(help, program(301));
    EXPECT_EQ(help_left, "\xCD");  // the background's frame line, left of the help line
    EXPECT_EQ(screen.text(1, 3, 10), " KVX1*0*A ");
    EXPECT_EQ(model_attr, attr(9));
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainMenuScreen, PullDownsHoldTheSelectionsItemsInOrderWithTheirTexts) {
    select(FULL_SELECTION);
    MainMenu& m = build();
    // Curve items stand among the settings groups, in selection order; an entry that matches no
    // record, and an entry of a kind no menu shows, add nothing.
    EXPECT_EQ(records(m.settings_items()), (std::vector<size_t>{0, 2}));
    EXPECT_EQ(records(m.curve_items()), (std::vector<size_t>{1}));
    EXPECT_EQ(records(m.measurement_items()), (std::vector<size_t>{3}));
    EXPECT_EQ(records(m.information_items()), (std::vector<size_t>{1, 0}));
    EXPECT_EQ(records(m.command_items()), (std::vector<size_t>{0, 1}));

    std::vector<std::string> settings_rows, measurement_rows;
    std::string r_help;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 1) {  // the settings pull-down is open
            for (int r = 0; r < 3; ++r) {
                std::string t = s.text(ITEM_ROW + r, SETTINGS_ITEM_COL, 20);
                settings_rows.push_back(t.substr(0, t.find_last_not_of(' ') + 1));
            }
            EXPECT_EQ(s.text(ITEM_ROW + 3, SETTINGS_ITEM_COL - 2, 1), "\xC0");  // three items, then the frame
        } else if (s.keys_read == 3) {                                          // the 'R' group highlighted
            r_help = s.text(24, 2, int(device(23).size()));
        } else if (s.keys_read == 5) {  // the measurements pull-down
            measurement_rows.push_back(s.text(ITEM_ROW, MEASUREMENTS_COL, 12));
        }
    };
    screen.push_keys({'s', keys::DOWN, keys::DOWN, keys::ESC, 'm', keys::ESC, keys::ESC});
    m.run(recording());
    EXPECT_EQ(settings_rows, (std::vector<std::string>{device(20), device(24), device(22)}));
    EXPECT_EQ(r_help, device(23));
    // A measurement group keeps its own title whatever its state.
    EXPECT_EQ(measurement_rows, (std::vector<std::string>{device(26)}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainMenuScreen, EveryItemDispatchesToItsScreenWithItsRecord) {
    select(FULL_SELECTION);
    MainMenu& m = build();
    std::string info_top, info_title;
    int info_windows = 0;
    MainMenuScreens screens = recording();
    screens.information = [&](InfoRecord& r) {
        calls.push_back({"information", &r});
        info_top = screen.text(0, 2, 24);
        info_title = screen.text(0, 65, 13);
        EXPECT_EQ(screen.text(0, 0, 1), " ");  // the window's frame is gone
        info_windows = kit::window_count();
    };
    screen.push_keys({'s',         keys::ENTER, 's',         keys::DOWN,  keys::ENTER, 's',         keys::DOWN,
                      keys::ENTER, 'c',         keys::ENTER, 'c',         keys::DOWN,  keys::ENTER, 'i',
                      keys::ENTER, 'i',         keys::DOWN,  keys::ENTER, 'm',         keys::ENTER, 'e'});
    m.run(screens);
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(calls, (std::vector<Call>{
                         {"settings", &test_groups[0]},
                         {"curves", &test_groups[1]},
                         {"settings", &test_groups[2]},
                         {"command", &test_commands[0]},
                         {"command", &test_commands[1]},
                         {"information", &test_info[1]},
                         {"information", &test_info[0]},
                         {"measurements", &test_groups[3]},
                     }));
    EXPECT_EQ(info_top, " Information : KVX1*0*A ");
    EXPECT_EQ(info_title, " Telvara 3.0 ");
    EXPECT_GT(info_windows, kit::window_count());  // the information window went with its screen
}

// The shown windows that cover the whole screen.
int full_screen_windows() {
    int n = 0;
    for (kit::WindowId w = 1; w <= 256; ++w)
        if (kit::is_shown(w) && kit::window_rows(w) == kit::SCREEN_ROWS && kit::window_cols(w) == kit::SCREEN_COLS) ++n;
    return n;
}

// The program's own information screen stands in the one window the main menu opens for it.
TEST_F(MainMenuScreen, TheProgramsInformationScreenOpensOneFullScreenWindow) {
    select(FULL_SELECTION);
    MainMenu& m = build();
    std::vector<int> full_screens;  // at each key wait: the main menu's, then the information bar's
    screen.on_key = [&](kit::HeadlessBackend&) { full_screens.push_back(full_screen_windows()); };
    screen.push_keys({'i', keys::ENTER, keys::ESC, 'e', 'S'});  // 'S': yes to leaving
    m.run(program_screens(run));
    EXPECT_EQ(screen.keys_left(), 0u);
    ASSERT_EQ(full_screens.size(), 5u);
    EXPECT_EQ(full_screens[2], full_screens[0] + 1) << "the information bar's wait";
    EXPECT_EQ(full_screens[3], full_screens[0]) << "back in the main menu";
}

TEST_F(MainMenuScreen, EscAndTheExitItemAlwaysLeave) {
    for (const auto& selection : {std::vector<SelectionEntry>{}, FULL_SELECTION}) {
        for (int key : {int(keys::ESC), int('e'), int('E')}) {
            SCOPED_TRACE(::testing::Message() << selection.size() << " entries, key " << key);
            select(selection);
            build();
            screen.push_key(key);
            menu->run(recording());
            EXPECT_EQ(screen.keys_left(), 0u);
            EXPECT_TRUE(calls.empty());
        }
    }
    // Reached by the arrows and Enter as well.
    select(FULL_SELECTION);
    build();
    screen.push_keys({keys::LEFT, keys::ENTER});
    menu->run(recording());
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_TRUE(calls.empty());
}

TEST_F(MainMenuScreen, LeavingAsksFirstAndANoKeepsTheMenuRunning) {
    select(FULL_SELECTION);
    for (int key : {int(keys::ESC), int('e')}) {
        SCOPED_TRACE(key);
        build();
        MainMenuScreens screens = recording();
        int asked = 0;
        screens.may_leave = [&] { return ++asked == 2; };  // no the first time, yes the second
        screen.push_keys({key, key});
        menu->run(screens);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(screen.keys_left(), 0u);
        EXPECT_TRUE(calls.empty());
    }
}

TEST_F(MainMenuScreen, OfflineCommandsMeasurementsAndCurvesAreShownDisabledAndCannotBeChosen) {
    run.run_mode = MODE_OFFLINE;
    select(FULL_SELECTION);
    MainMenu& m = build();
    std::vector<uint8_t> head_attrs;
    uint8_t curve_attr = 0;
    int highlighted_after_right = 0;
    // The help line after the hot keys of the commands, the measurements and a curve.
    std::vector<std::string> notes;
    int help_row, help_col;
    text::program_text(msg::MAIN_HELP_PLACE, &help_row, &help_col);
    auto help_line = [&](kit::HeadlessBackend& s) { return s.text(help_row + 2, help_col, int(program(1731).size())); };
    const int beeps = screen.beeps;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (s.keys_read == 0) {
            for (int col : {SETTINGS_COL + 1, COMMANDS_COL, COMMANDS_COL + 5, INFORMATION_COL + 1, MEASUREMENTS_COL,
                            MEASUREMENTS_COL + 7})
                head_attrs.push_back(s.cell(BAR_ROW, col).attr);
        } else if (s.keys_read == 1) {
            highlighted_after_right = s.cell(BAR_ROW, INFORMATION_COL).attr == attr(COLOURS.highlight);
        } else if (s.keys_read == 5) {  // the settings pull-down is open
            curve_attr = s.cell(ITEM_ROW + 1, SETTINGS_ITEM_COL).attr;
        }
        if (s.keys_read == 2 || s.keys_read == 3 || s.keys_read == 6) notes.push_back(help_line(s));
    };
    // Right skips the commands head; their hot keys choose nothing; Down in the settings
    // pull-down passes over the curve item; a curve's hot key ('R' of its text) chooses nothing.
    // Each of those hot keys rings the bell and says that offline there is no relay.
    screen.push_keys({keys::RIGHT, 'c', 'm', keys::LEFT, 's', 'r', keys::DOWN, keys::ENTER, 'e'});
    m.run(recording());
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(notes, std::vector<std::string>(3, program(1731)));
    EXPECT_EQ(screen.beeps - beeps, 3);
    EXPECT_EQ(head_attrs, (std::vector<uint8_t>{attr(COLOURS.highlight), attr(COLOURS.disabled), attr(COLOURS.disabled),
                                                attr(COLOURS.item), attr(COLOURS.disabled), attr(COLOURS.disabled)}));
    EXPECT_TRUE(highlighted_after_right);
    EXPECT_EQ(curve_attr, attr(COLOURS.disabled));
    EXPECT_EQ(calls, (std::vector<Call>{{"settings", &test_groups[2]}}));
    // The settings groups themselves stay enabled; the items are there, only disabled.
    EXPECT_TRUE(m.bar().is_enabled(m.settings_items()[0].id));
    EXPECT_FALSE(m.bar().is_enabled(m.curve_items()[0].id));
    EXPECT_FALSE(m.bar().is_enabled(msg::MAIN_COMMANDS));
    EXPECT_FALSE(m.bar().is_enabled(msg::MAIN_MEASUREMENTS));
    EXPECT_TRUE(m.bar().is_enabled(msg::MAIN_INFORMATION));
}

// A head with nothing for the model is disabled, and its hot key rings the bell and says on the
// help line that the model has none of that kind; no empty box opens.
TEST_F(MainMenuScreen, TheFamilysOwnCatalogueHasNoCommandsAndTheHeadSaysSo) {
    install_catalogue(kvx_catalogue());
    // The shipped model KVX3*2*C asks for an information record and a command the family lacks.
    select({entry('a', 'G'), entry('a', 'P'), entry('d', 'R'), entry('I', 'E'), entry('O', 'T')});
    MainMenu& m = build();
    EXPECT_EQ(m.settings_items().size(), 2u);
    EXPECT_EQ(m.measurement_items().size(), 1u);
    EXPECT_TRUE(m.information_items().empty());
    EXPECT_TRUE(m.command_items().empty());
    EXPECT_FALSE(m.bar().is_enabled(msg::MAIN_COMMANDS));
    EXPECT_FALSE(m.bar().is_enabled(msg::MAIN_INFORMATION));
    EXPECT_TRUE(m.bar().is_enabled(msg::MAIN_MEASUREMENTS));
    std::vector<std::string> help_lines, below_bar;
    int help_row, help_col;
    text::program_text(msg::MAIN_HELP_PLACE, &help_row, &help_col);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        help_lines.push_back(s.text(help_row + 2, help_col, 60));
        below_bar.push_back(s.text(5, COMMANDS_COL - 2, 4));
    };
    int beeps = screen.beeps;
    screen.push_keys({'c', 'i', keys::ESC});
    m.run(recording());
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_EQ(screen.beeps - beeps, 2);
    ASSERT_EQ(help_lines.size(), 3u);
    EXPECT_EQ(help_lines[1].substr(0, program(1387).size()), program(1387));
    EXPECT_EQ(help_lines[2].substr(0, program(1388).size()), program(1388));
    EXPECT_NE(below_bar[1], "\xDA\xC4\xC4\xBF") << "no empty box";
    EXPECT_TRUE(calls.empty());
}

// Information entries of one code and variant name the matching records in turn by their order.
TEST_F(MainMenuScreen, AnInformationEntrysOrderPicksAmongTheMatchingRecords) {
    struct Case {
        int16_t order;
        std::vector<size_t> records;
    };
    for (const Case& c : {Case{0, {0}}, Case{1, {1}}, Case{2, {3}}, Case{3, {}}, Case{-1, {}}}) {
        SCOPED_TRACE(::testing::Message() << "order " << c.order);
        select({entry('I', 'E', '*', c.order)});
        EXPECT_EQ(records(build().information_items()), c.records);
    }
}

// Commands: every command record matching the current entry is an item; each match after the
// first makes the next selection entry the current one, and the selection goes on after it.
TEST_F(MainMenuScreen, CommandsAdvanceThroughTheSelection) {
    struct Case {
        const char* name;
        std::vector<SelectionEntry> selection;
        std::vector<char> table;  // command codes, variant '*'
        std::vector<size_t> commands;
        std::vector<size_t> settings;
    };
    const std::vector<Case> cases = {
        {"one record per entry", {entry('O', 'a'), entry('o', 'b')}, {'a', 'b'}, {0, 1}, {}},
        {"two records of one code take two entries once", {entry('O', 'a'), entry('O', 'a')}, {'a', 'a'}, {0, 1}, {}},
        {"the taken entry is compared from then on",
         {entry('O', 'a'), entry('O', 'a'), entry('O', 'b')},
         {'a', 'a', 'b'},
         {0, 1, 2},
         {}},
        {"the pass ends with the selection", {entry('O', 'a')}, {'a', 'a', 'a'}, {0, 1}, {}},
        {"later entries of other kinds still count",
         {entry('O', 'a'), entry('A', 'G'), entry('O', 'b')},
         {'b', 'a'},
         {1, 0},
         {0}},
        {"an entry without a record adds nothing", {entry('O', 'z'), entry('A', 'G')}, {'a'}, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CommandRecord> table;
        for (char code : c.table) table.push_back(CommandRecord{'*', 128, code, 0, 0, 0, nullptr, 0, nullptr});
        table.push_back(CommandRecord{});
        install_catalogue({test_groups, test_info, table.data()});
        select(c.selection);
        MainMenu& m = build();
        EXPECT_EQ(records(m.command_items()), c.commands);
        EXPECT_EQ(records(m.settings_items()), c.settings);
        menu.reset();
    }
}

TEST_F(MainMenuScreen, RunMainMenuShowsTheTitleAndFreesTheSelectionOnLeaving) {
    select(FULL_SELECTION);
    run.model.model_names.resize(3);
    std::string title;
    screen.on_key = [&](kit::HeadlessBackend& s) { title = s.text(1, 65, 13); };
    screen.push_key('e');
    EXPECT_FALSE(run_main_menu(run, recording()));
    EXPECT_EQ(title, " Telvara 3.0 ");
    EXPECT_TRUE(run.model.menu_selection.entries.empty());
    EXPECT_EQ(run.model.menu_selection.commands, 0);
    EXPECT_TRUE(run.model.model_names.empty());
}

}  // namespace
