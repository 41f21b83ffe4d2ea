// The hot keys of every menu the catalogues build, in both languages: the main menu of every model
// of the shipped model database (its settings, curves, commands, information and measurement
// pull-downs), the settings menu and the information menu. Within one bar or one pull-down no two
// entries may begin with the same key, or the key would only ever reach the first of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/run_state.h"
#include "kit/headless.h"
#include "kit/menu.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "model/model_database.h"
#include "model/model_list.h"
#include "records/screens/information_display.h"
#include "screen/window_library.h"
#include "settings/relay_journal.h"
#include "settings/screens/settings_menu.h"
#include "support/curve_catalogue.h"
#include "support/info_catalogue.h"
#include "support/model_db.h"
#include "support/paths.h"
#include "text/catalog.h"
#include "text/cp437.h"

using namespace testing_support;

namespace {

std::string described(const std::vector<std::vector<std::string>>& clashes) {
    std::string out;
    for (const auto& set : clashes) {
        out += "  ";
        for (const std::string& t : set) out += "\"" + text::cp437_to_utf8(t) + "\" ";
        out += "\n";
    }
    return out;
}

class HotKeys : public ::testing::TestWithParam<char> {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(data_file(""));
        kit::set_backend(&screen);
        ASSERT_TRUE(text::load_catalogs(GetParam()).ok());
    }
    void TearDown() override {
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
    }
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
};

// The main menu of every model of the database at `path`, on the catalogue installed now.
void check_every_model(const std::string& path, char language) {
    for (bool online : {false, true}) {
        ModelDatabase db;
        ModelList list;
        ASSERT_EQ(read_model_list(db, path, online, list, language), SelectionFailure::none);
        ASSERT_FALSE(list.names.empty());
        for (size_t m = 0; m < list.names.size(); ++m) {
            std::string name(list.names[m].name, strnlen(list.names[m].name, sizeof list.names[m].name));
            SCOPED_TRACE(name);
            RunState run;
            ASSERT_EQ(read_menu_selection(db, list, int(m) + 1, run.model.menu_selection), SelectionFailure::none);
            count_menu_kinds(run.model.menu_selection);
            std::memcpy(run.model.selected_model, name.data(),
                        std::min(name.size(), sizeof run.model.selected_model - 1));
            run.run_mode = online ? MODE_DIRECT : MODE_OFFLINE;
            // Online, the journal's item stands last under Information.
            TempDir journal_dir;
            if (online) run.journal = std::make_unique<RelayJournal>(journal_dir.path(), JournalLine{});
            kit::OwnedWindow background(open_library_window(WINDOW_LIBRARY, "vacia.win"));
            MainMenu menu;
            ASSERT_TRUE(menu.build(run));
            EXPECT_EQ(menu.bar().texts().size(), 5u);
            if (online) {
                EXPECT_FALSE(menu.bar().texts(msg::MAIN_INFORMATION).empty());
            }
            auto clashes = menu.bar().hot_key_clashes();
            EXPECT_TRUE(clashes.empty()) << "clashing hot keys:\n" << described(clashes);
        }
    }
}

TEST_P(HotKeys, AreUniqueInTheMainMenuOfEveryShippedModel) { check_every_model(MODEL_DATABASE, GetParam()); }

// The test catalogues give what the shipped family lacks: a curve group among the settings
// groups, commands, information record kinds.
TEST_P(HotKeys, AreUniqueWithCurvesCommandsAndInformationRecords) {
    TempDir dir;
    {
        SCOPED_TRACE("curve catalogue");
        CatalogueView shipped = install_curve_catalogue();
        write_model_database(dir / "CURVES.DBF", curve_model_source());
        check_every_model(dir / "CURVES.DBF", GetParam());
        install_catalogue(shipped);
    }
    {
        SCOPED_TRACE("information catalogue");
        InfoCatalogue info;
        write_model_database(dir / "INFO.DBF", info_model_database());
        check_every_model(dir / "INFO.DBF", GetParam());
    }
}

TEST_P(HotKeys, AreUniqueInTheSettingsAndInformationMenus) {
    kit::MenuBar settings;
    add_settings_entries(settings);
    EXPECT_EQ(settings.texts().size(), 5u);
    EXPECT_TRUE(settings.hot_key_clashes().empty()) << described(settings.hot_key_clashes());
    kit::MenuBar information;
    add_information_entries(information);
    EXPECT_EQ(information.texts().size(), 5u);
    EXPECT_TRUE(information.hot_key_clashes().empty()) << described(information.hot_key_clashes());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, HotKeys, ::testing::Values('E', 'I'));

// The check itself: a clash on the bar and one in a pull-down are both found, letters alike in
// either case, and entries of different pull-downs never clash.
TEST(HotKeyClashes, AreFoundOnTheBarAndInEachPullDown) {
    kit::MenuBar bar;
    bar.add_pulldown(1, "Settings", "");
    bar.add_pulldown(2, "System", "");
    bar.add_item(1, 10, "Curve", "");
    bar.add_item(1, 11, "general", "");
    bar.add_item(1, 12, "Group", "");
    bar.add_item(2, 20, "Curve", "");
    bar.add_entry(3, "Exit", "");
    auto clashes = bar.hot_key_clashes();
    ASSERT_EQ(clashes.size(), 2u);
    EXPECT_EQ(clashes[0], (std::vector<std::string>{"Settings", "System"}));
    EXPECT_EQ(clashes[1], (std::vector<std::string>{"general", "Group"}));
    EXPECT_EQ(bar.texts(1), (std::vector<std::string>{"Curve", "general", "Group"}));
}

}  // namespace
