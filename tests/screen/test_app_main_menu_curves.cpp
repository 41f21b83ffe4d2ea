// The main menu with a catalogue that has a curve group and commands: the curve item stands
// among the settings groups and opens the curve transfer of its group, the commands their own
// screen; offline the curve item and the commands are disabled.
#include <gtest/gtest.h>

#include "app/main_menu.h"
#include "kit/headless.h"
#include "message_names.h"
#include "screen/window_library.h"
#include "support/curve_catalogue.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

class MainMenuCurves : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('I');
        saved = install_curve_catalogue();
        for (auto [code, kind] : {std::pair{'G', 'A'}, {'K', 'C'}, {'P', 'A'}, {'B', 'O'}, {'S', 'O'}, {'X', 'O'}})
            run.model.menu_selection.entries.push_back({code, kind, 0, '*', 0});
        count_menu_kinds(run.model.menu_selection);
        screens.curves = [this](GroupRecord& g) { curves_opened.push_back(g.code); };
        screens.command = [this](CommandRecord& c) { commands_sent.push_back(c.code); };
        screens.settings = [this](GroupRecord& g) { settings_opened.push_back(g.code); };
    }
    void TearDown() override {
        install_catalogue(saved);
        EXPECT_EQ(kit::window_count(), windows_before) << "a window was left behind";
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    int windows_before = 0;
    CatalogueView saved{};
    RunState run;
    MainMenuScreens screens;
    std::string curves_opened, commands_sent, settings_opened;
};

TEST_F(MainMenuCurves, TheCurveItemStandsAmongTheSettingsAndOpensTheCurveTransfer) {
    run.run_mode = MODE_DIRECT;
    kit::OwnedWindow background(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    MainMenu menu;
    ASSERT_TRUE(menu.build(run));
    ASSERT_EQ(menu.curve_items().size(), 1u);
    ASSERT_EQ(menu.command_items().size(), 3u);
    int curve_id = menu.curve_items()[0].id;
    EXPECT_TRUE(menu.bar().is_enabled(curve_id));
    EXPECT_EQ(menu.curve_group(curve_id)->code, CURVE_GROUP_CODE);

    // Settings pull-down: G, the curve, P in selection order. The second item opens the curve
    // transfer; the third the settings menu of P. Then the third command, and Esc leaves.
    screen.push_keys({keys::ENTER, keys::DOWN, keys::ENTER});
    screen.push_keys({keys::ENTER, keys::DOWN, keys::ENTER});
    screen.push_keys({keys::RIGHT, keys::ENTER, keys::DOWN, keys::DOWN, keys::ENTER, keys::ESC});
    menu.run(screens);
    EXPECT_EQ(curves_opened, "K");
    EXPECT_EQ(settings_opened, "P");
    EXPECT_EQ(commands_sent, "X");
}

TEST_F(MainMenuCurves, OfflineTheCurveItemAndTheCommandsAreDisabled) {
    run.run_mode = MODE_OFFLINE;
    kit::OwnedWindow background(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    MainMenu menu;
    ASSERT_TRUE(menu.build(run));
    ASSERT_EQ(menu.curve_items().size(), 1u);
    EXPECT_FALSE(menu.bar().is_enabled(menu.curve_items()[0].id));
    EXPECT_FALSE(menu.bar().is_enabled(msg::MAIN_COMMANDS));
    for (const MainMenu::Item& s : menu.settings_items()) EXPECT_TRUE(menu.bar().is_enabled(s.id));
    // Down from G skips the disabled curve item to P.
    screen.push_keys({keys::ENTER, keys::DOWN, keys::ENTER, keys::ESC});
    menu.run(screens);
    EXPECT_EQ(curves_opened, "");
    EXPECT_EQ(settings_opened, "P");
}

}  // namespace
