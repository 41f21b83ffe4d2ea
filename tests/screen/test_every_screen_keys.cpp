// F1 and Esc on every screen, as one table: on each screen (a menu bar and its pull-downs, a form,
// the dialogs a form opens, a list, a question, the curve preview) F1 opens the help window over
// it and the key that closes the help gives the screen back exactly as it was; then Esc closes one
// level: the screen's own windows go and the screen under it stands and waits (or the screen's
// run ends when it is the outermost). The measurement monitor's help has a test of its own (its
// readings wait while the help is open).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "app/run_state.h"
#include "curves/curve_file.h"
#include "curves/curve_writer.h"
#include "curves/screens/curve_load.h"
#include "curves/screens/curve_preview.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "model/screens/model_selection.h"
#include "records/screens/information_display.h"
#include "screen/conventions.h"
#include "screen/relay_screens.h"
#include "screen/window_library.h"
#include "settings/screens/settings_file_dialogs.h"
#include "settings/screens/settings_form.h"
#include "settings/screens/settings_menu.h"
#include "support/curve_catalogue.h"
#include "support/info_catalogue.h"
#include "support/settings_screen.h"
#include "support/shipped_main_menu.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

std::string whole_screen(kit::HeadlessBackend& s) {
    std::string all;
    for (int r = 0; r < kit::SCREEN_ROWS; ++r) all += s.text(r) + "\n";
    return all;
}

struct Screen {
    const char* name;
    std::vector<int> lead;      // the keys that reach the screen from where `run` starts
    std::function<void()> run;  // runs the screens until the keys are used up
    std::vector<int> after;     // the keys that end the run once Esc closed the screen; none:
                                // the screen is the run's outermost, and Esc ends it
    std::string own = {};       // a text of the screen's own, gone once Esc closed it (else
                                // the screen's windows are counted)
};

class EveryScreen : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        ASSERT_EQ(mkdir((dir / "crv").c_str(), 0755), 0);
        for (const char* sub : {"SUC"}) ASSERT_EQ(mkdir((dir / sub).c_str(), 0755), 0);
        write_file(dir / "ajs/ONE.AJS", "x");
    }

    void main_menu() {
        RunState run;
        ShippedMainMenu m(run);
        m.menu.run(MainMenuScreens{});
    }
    void settings_menu_of_p() {
        SettingsFiles files;
        SettingsMenuContext context;
        context.offline = true;
        context.model = "KVX1201A";
        context.groups = {find_group('G'), find_group('P')};
        context.files = &files;
        settings_menu(context, *find_group('P'));
    }
    void information_menu_of_events() {
        InfoCatalogue catalogue;
        kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
        kit::remove_frame(window);
        RecordFiles files;
        InformationContext context;
        context.offline = true;
        context.model = "KVX1201A";
        context.files = &files;
        information_menu(context, events_kind());
    }
    void records_list() {
        InformationContext context;
        view_record_list(context, 2, 40, {"first record", "second record"}, {0, 0}, "Events", "Heading", 2);
    }
    void curve_preview() {
        CatalogueView shipped = install_curve_catalogue();
        CurveFileContent content = standard_inverse_curve();
        std::vector<uint8_t> bytes = curve_file_bytes(content);
        write_file(dir / "crv/SI.CRV", std::string(bytes.begin(), bytes.end()));
        Curves curves;
        ASSERT_EQ(load_curve_file(curves, "crv/SI.CRV", curve_group_record()), CurveLoad::loaded);
        preview_curve(curves, "SI.CRV");
        install_catalogue(shipped);
    }
    void model_list() {
        kit::OwnedWindow background(open_library_window(WINDOW_LIBRARY, "vacia.win"));
        std::vector<ModelName> names(2);
        std::strcpy(names[0].name, "KVX1*0*A");
        std::strcpy(names[1].name, "KVX2*1*B");
        choose_model_from_list(background, names, 'C', {"Directional overcurrent", "Feeder protection"});
    }
};

TEST_F(EveryScreen, F1OpensHelpAndGivesTheScreenBackAndEscClosesOneLevel) {
    const std::vector<int> P_TO_BIT_EDITOR = {keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN, keys::DOWN};
    const std::vector<Screen> screens = {
        {"main menu: the bar", {}, [&] { main_menu(); }, {}},
        {"main menu: a pull-down", {keys::DOWN}, [&] { main_menu(); }, {keys::ESC}},
        {"the question before leaving", {}, [] { ask_to_leave(); }, {}},
        {"settings menu: the bar", {}, [&] { settings_menu_of_p(); }, {}},
        {"settings menu: a pull-down", {'F'}, [&] { settings_menu_of_p(); }, {keys::ESC}},
        {"settings form", {}, [] { edit_settings_group(*find_group('P'), "KVX1201A", 'C'); }, {}},
        {"settings form: the option list",
         {},
         [] { edit_settings_group(*find_group('G'), "KVX1201A", 'C'); },
         {keys::ESC}},
        {"settings form: the bit editor",
         P_TO_BIT_EDITOR,
         [] { edit_settings_group(*find_group('P'), "KVX1201A", 'C'); },
         {keys::ESC}},
        {"settings menu: the form over it",
         {'E'},
         [&] { settings_menu_of_p(); },
         {keys::ESC},
         text::program_text(msg::FORM_KEYS)},
        {"file list", {}, [] { choose_file(SETTINGS_PATTERN, 6, 34); }, {}},
        {"file name dialog",
         {},
         [] {
             FileName name = "REL1.AJS";
             ask_file_name(SETTINGS_EXTENSION, name, msg::SETTINGS_FILE_LABEL);
         },
         {}},
        {"model list", {}, [&] { model_list(); }, {}},
        {"relay number dialog",
         {},
         [] {
             std::string number = "1";
             ask_relay_number(number, 35, "Port COM1");
         },
         {}},
        {"a question with its list (write, read over unsent values, overwrite)",
         {},
         [] {
             ask_yes_no("Protection settings", "What the write changes", {"Phase pickup (A)   15.00 -> 20.50"},
                        "Confirm the operation? (Y/N)");
         },
         {}},
        {"a list to read (the read-back)",
         {},
         [] { show_line_list("The relay holds other values", "Value  before / sent / read", {"a / b / c"}, {}); },
         {}},
        {"a confirmation", {}, [] { confirm_action(device_msg::PROTECTION_TITLE, CONFIRM_GROUP); }, {}},
        {"information menu: the bar", {}, [&] { information_menu_of_events(); }, {}},
        {"information menu: a pull-down", {'F'}, [&] { information_menu_of_events(); }, {keys::ESC}},
        {"information: the records list", {}, [&] { records_list(); }, {}},
        {"curve preview", {}, [&] { curve_preview(); }, {}},
    };
    const std::string help_title = " " + std::string(text::program_text(msg::HELP_TITLE)) + " ";
    const std::string help_closing = " " + std::string(text::program_text(msg::HELP_CLOSING)) + " ";
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.name);
        clear_groups();
        fill_group_p();
        std::vector<std::string> seen;
        std::vector<int> windows;
        screen.on_key = [&](kit::HeadlessBackend& b) {
            seen.push_back(whole_screen(b));
            windows.push_back(kit::window_count());
        };
        for (int k : s.lead) screen.push_key(k);
        screen.push_keys({keys::F1, ' ', keys::ESC});
        for (int k : s.after) screen.push_key(k);
        s.run();
        EXPECT_EQ(screen.keys_left(), 0u);
        const size_t at = s.lead.size();  // the wait at the screen
        ASSERT_GE(seen.size(), at + 3);
        EXPECT_EQ(seen[at].find(help_closing), std::string::npos);
        EXPECT_NE(seen[at + 1].find(help_title), std::string::npos) << "F1 opened the help\n" << seen[at + 1];
        EXPECT_NE(seen[at + 1].find(help_closing), std::string::npos) << seen[at + 1];
        EXPECT_EQ(windows[at + 1], windows[at] + 1);
        EXPECT_EQ(seen[at + 2], seen[at]) << "the screen as it was after the help";
        if (s.after.empty()) {
            EXPECT_EQ(seen.size(), at + 3) << "Esc ended the screen's run";
        } else {
            ASSERT_GE(seen.size(), at + 4);
            if (!s.own.empty()) {
                EXPECT_NE(seen[at].find(s.own), std::string::npos) << seen[at];
                EXPECT_EQ(seen[at + 3].find(s.own), std::string::npos) << "Esc closed the screen\n" << seen[at + 3];
            } else {
                EXPECT_LT(windows[at + 3], windows[at]) << "Esc closed the screen's windows\n" << seen[at + 3];
            }
        }
        screen.on_key = nullptr;
    }
}

}  // namespace
