// Model selection on the headless screen, in a temporary module directory.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "catalogue/records.h"
#include "config/config.h"
#include "kit/headless.h"
#include "link/port.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "model/model_database.h"
#include "model/screens/model_selection.h"
#include "os/ticks.h"
#include "screen/window_library.h"
#include "support/model_db.h"
#include "support/paths.h"
#include "support/program_end.h"
#include "support/suite.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

class ModelSelection : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(suite.module());
        config = TempSuite::default_config();
        kit::set_backend(&screen);
        windows_before = kit::window_count();
        text::load_catalogs('E');
        os::set_clock(&clock);
    }
    SelectionResult select() { return select_model(model, relay, run_mode, config.display_kind, config.language); }
    void TearDown() override {
        os::set_clock(nullptr);
        kit::set_backend(nullptr);
        text::program_catalog = {};
        text::device_catalog = {};
        std::memset(group_p_storage, 0, sizeof group_p_storage);
        std::memset(group_g_storage, 0, sizeof group_g_storage);
    }
    void database(const std::string& source) { write_model_database(suite.module() + "/MODELKVX.DBF", source); }
    // The rows of the model list box as the screen shows them (without the frame's blank).
    std::vector<std::string> list_rows(int n) {
        std::vector<std::string> rows;
        for (int r = 0; r < n; ++r) {
            std::string t = screen.text(6 + r, 30, 50);
            t = t.substr(0, t.find('\xBA'));  // up to the box's right frame line
            while (!t.empty() && t.back() == ' ') t.pop_back();
            rows.push_back(t);
        }
        return rows;
    }
    TempSuite suite;
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    int windows_before = 0;
    os::ManualClock clock;
    ConfigRecord config{};
    RunMode run_mode = MODE_RETURN;
    RelayContext relay;  // no line: every exchange fails at once
    ModelChoice model;
};

TEST_F(ModelSelection, OfflineTheModelIsChosenFromTheListAndDefaultsAreFilledIn) {
    run_mode = MODE_OFFLINE;
    std::vector<std::string> shown;
    std::string help, label;
    screen.on_key = [&](kit::HeadlessBackend&) {
        shown = list_rows(5);
        int row, col;
        text::program_text(msg::MODEL_LIST_HELP, &row, &col);
        help = screen.text(row, col, 30);
        label = screen.text(0, 1, 30);
    };
    kit::OwnedWindow bg(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    screen.push_keys({kit::keys::DOWN, kit::keys::ENTER});
    ASSERT_TRUE(select());
    // The names as stored, in database order, each with its description.
    EXPECT_EQ(shown[0], "KVX1*0*A   Direccional de sobreintensidad");
    EXPECT_EQ(shown[1], "KVX1*0*A*  Direccional, firmware ampliado");
    EXPECT_EQ(shown[2], "KVX2*1*B   Protecci\xA2n de alimentador");
    std::string h = text::program_text(msg::MODEL_LIST_HELP);
    EXPECT_EQ(help.substr(0, std::min<size_t>(h.size(), 30)), h.substr(0, 30));
    std::string l = text::program_text(msg::MODEL_LIST_LABEL);
    EXPECT_EQ(label.substr(0, std::min<size_t>(l.size(), 30)), l.substr(0, 30));
    EXPECT_STREQ(model.selected_model, "KVX1*0*A*");
    ASSERT_EQ(model.menu_selection.entries.size(), 2u);
    EXPECT_EQ(model.menu_selection.entries[0].group_code, 'P');
    EXPECT_EQ(model.menu_selection.entries[0].menu_kind, 'A');
    EXPECT_EQ(model.menu_selection.settings, 1);
    EXPECT_EQ(model.menu_selection.measurements, 1);
    EXPECT_EQ(model.menu_selection.commands, 0);
    // Defaults of the settings groups the model offers: "P" only.
    float p0;
    int16_t p1;
    std::memcpy(&p0, group_p_storage + 0, 4);
    std::memcpy(&p1, group_p_storage + 4, 2);
    EXPECT_FLOAT_EQ(p0, 15.0f);
    EXPECT_EQ(p1, 10);
    EXPECT_EQ(group_p_storage[16], 0x02);  // one-of-eight: the first labelled option entry (6)
    EXPECT_EQ(group_g_storage[0], 0);      // "G" is not offered by this model
}

// The description comes in the configured language; a database without descriptions, or a model
// without one, lists the name alone.
TEST_F(ModelSelection, TheOfflineListShowsEachModelsDescriptionInTheConfiguredLanguage) {
    run_mode = MODE_OFFLINE;
    struct Case {
        char language;
        const char* source;  // "" the shipped database
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {'I',
         "",
         {"KVX1*0*A   Directional overcurrent", "KVX1*0*A*  Directional, extended firmware",
          "KVX2*1*B   Feeder protection", "KVX3*2*C   Motor protection", "KVX5*0*M   Measuring unit"}},
        {'C',
         "",
         {"KVX1*0*A   Direccional de sobreintensidad", "KVX1*0*A*  Direccional, firmware ampliado",
          "KVX2*1*B   Protecci\xA2n de alimentador", "KVX3*2*C   Protecci\xA2n de motor",
          "KVX5*0*M   Unidad de medida"}},
        {'I', "A1 P A 0 * | Uno | One\nA1 R D 0 *\nLONGNAME2 G A 0 *\n", {"A1         One", "LONGNAME2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.language) + " " + c.source);
        if (*c.source) database(c.source);
        config.language = c.language;
        std::vector<std::string> shown;
        screen.on_key = [&](kit::HeadlessBackend&) { shown = list_rows(int(c.rows.size())); };
        screen.push_key(kit::keys::ESC);
        EXPECT_FALSE(select());
        EXPECT_EQ(shown, c.rows);
        EXPECT_EQ(model.model_descriptions.size(), c.rows.size());
    }
}

TEST_F(ModelSelection, DefaultsReachEveryOfferedGroup) {
    run_mode = MODE_OFFLINE;
    screen.push_keys({kit::keys::ENTER});  // the first model: G and P
    ASSERT_TRUE(select());
    EXPECT_EQ(group_g_storage[0], 1);
    float p3;
    std::memcpy(&p3, group_p_storage + 8, 4);
    EXPECT_FLOAT_EQ(p3, 0.1f);
    EXPECT_EQ(group_p_storage[36], 0x40);  // P15: entries 1 to 7 labelled, the first is 1: 0x80 >> 1
}

TEST_F(ModelSelection, TwoRunsOfOneNameAreTwoModels) {
    database("A1 P A 0 *\nA1 R D 0 *\nB2 G A 0 *\nA1 D D 0 *\n");
    run_mode = MODE_OFFLINE;
    std::vector<std::string> shown;
    screen.on_key = [&](kit::HeadlessBackend&) { shown = list_rows(3); };
    screen.push_keys({kit::keys::DOWN, kit::keys::DOWN, kit::keys::ENTER});
    ASSERT_TRUE(select());
    EXPECT_EQ(shown, (std::vector<std::string>{"A1", "B2", "A1"}));
    ASSERT_EQ(model.menu_selection.entries.size(), 1u);  // the second A1: its own record only
    EXPECT_EQ(model.menu_selection.entries[0].group_code, 'D');
}

TEST_F(ModelSelection, KindsOutsideTheFiveAreCarriedButCountedNowhere) {
    run_mode = MODE_OFFLINE;
    screen.push_keys({kit::keys::DOWN, kit::keys::DOWN, kit::keys::DOWN, kit::keys::ENTER});  // KVX3*2*C
    ASSERT_TRUE(select());
    EXPECT_EQ(model.menu_selection.entries.size(), 6u);
    EXPECT_EQ(model.menu_selection.settings, 2);  // lower-case 'a' counts as settings
    EXPECT_EQ(model.menu_selection.measurements, 1);
    EXPECT_EQ(model.menu_selection.information, 1);
    EXPECT_EQ(model.menu_selection.commands, 1);
    EXPECT_EQ(model.menu_selection.curves, 0);
    EXPECT_EQ(model.menu_selection.entries[3].menu_kind, 'X');
}

TEST_F(ModelSelection, EscInTheListSettlesNoModel) {
    run_mode = MODE_OFFLINE;
    screen.push_key(kit::keys::ESC);
    EXPECT_FALSE(select());
    EXPECT_TRUE(model.menu_selection.entries.empty());
    EXPECT_EQ(kit::window_count(), windows_before);
}

TEST_F(ModelSelection, OnlineNamesGetAStarAsTheirSixthCharacter) {
    run_mode = MODE_DIRECT;
    std::string prompt;
    screen.on_key = [&](kit::HeadlessBackend& s) { prompt = s.text(11, 12, 56); };
    screen.push_key(kit::keys::ESC);  // the relay-number dialog: Esc counts as relay 0
    EXPECT_FALSE(select());
    ASSERT_GE(model.model_names.size(), 5u);
    EXPECT_STREQ(model.model_names[0].name, "KVX1***A");
    EXPECT_STREQ(model.model_names[2].name, "KVX2***B");
    EXPECT_NE(prompt.find(text::program_text(msg::RELAY_NUMBER_PROMPT)), std::string::npos);
    EXPECT_EQ(relay.relay_number, 0);
}

TEST_F(ModelSelection, ModeZeroAndUnknownModesSettleNothing) {
    for (RunMode m : {MODE_RETURN, RunMode(2), RunMode(5)}) {
        run_mode = m;
        EXPECT_FALSE(select()) << m;
        EXPECT_EQ(screen.keys_read, 0);
    }
}

TEST_F(ModelSelection, AnEmptyDatabaseSays559) {
    database("");
    run_mode = MODE_OFFLINE;
    std::string seen;
    screen.on_key = [&](kit::HeadlessBackend& s) { seen = s.text(11, 14, 52); };
    screen.push_key(' ');
    EXPECT_FALSE(select());
    std::string t = text::program_text(msg::MODEL_DATABASE_EMPTY);
    EXPECT_EQ(seen.substr(0, t.size()), t);
}

// A sound dBASE file that lacks one of the five fields.
void database_without_mselec(const std::string& path) {
    // The writer names its file with a lower-case extension.
    std::string written = path.substr(0, path.rfind('.')) + ".dbf";
    DBFHandle h = DBFCreate(written.c_str());
    ASSERT_NE(h, nullptr);
    for (const char* name : {"MODELO", "NOMBRE", "TIPO", "OTRO"}) DBFAddField(h, name, FTString, 16, 0);
    DBFAddField(h, "NORDEN", FTInteger, 4, 0);
    DBFWriteStringAttribute(h, 0, 0, "KVX1*0*A");
    DBFClose(h);
    ASSERT_EQ(rename(written.c_str(), path.c_str()), 0);
    ModelDatabase sound;  // a sound file: only the field is missing
    ASSERT_EQ(sound.open(path), DatabaseOpen::ok);
    ASSERT_LT(sound.field("MSELEC"), 0);
}

TEST_F(ModelSelection, AnUnusableDatabaseIsReturnedToTheCallerUnshown) {
    run_mode = MODE_OFFLINE;
    const std::string db = suite.module() + "/MODELKVX.DBF";
    struct Case {
        const char* what;
        std::function<void()> make;
        SelectionFailure failure;
    } cases[] = {
        {"missing", [] {}, SelectionFailure::database_missing},
        {"a directory", [&] { mkdir(db.c_str(), 0755); }, SelectionFailure::database_damaged},
        {"a FIFO", [&] { mkfifo(db.c_str(), 0644); }, SelectionFailure::database_damaged},
        {"a link to /dev/zero", [&] { symlink("/dev/zero", db.c_str()); }, SelectionFailure::database_damaged},
        {"garbage", [&] { write_file(db, std::string(300, 'x')); }, SelectionFailure::database_damaged},
        {"no MSELEC field", [&] { database_without_mselec(db); }, SelectionFailure::database_damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(db.c_str());
        rmdir(db.c_str());
        c.make();
        SelectionResult r = select();
        EXPECT_FALSE(r.settled);
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(screen.keys_read, 0);  // start-up shows it, not the selection
        EXPECT_EQ(kit::window_count(), windows_before);
    }
    unlink(db.c_str());
    rmdir(db.c_str());
}

// Without a line nothing is sent: the dialog says so (never a relay's time-out) and asks again.
TEST_F(ModelSelection, ARelayOnNoLineSettlesNoModelAndNoTimeOutIsClaimed) {
    run_mode = MODE_DIRECT;
    std::vector<std::string> seen;
    screen.on_key = [&](kit::HeadlessBackend& s) { seen.push_back(s.text(11, 14, 52)); };
    screen.push_keys({'7', kit::keys::ENTER, ' ', kit::keys::ESC});  // relay 7; the message; Esc
    EXPECT_FALSE(select());
    EXPECT_EQ(screen.keys_left(), 0u);
    std::string t = text::program_text(msg::LINK_NO_PORT);  // no port open: nothing was sent
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].substr(0, t.size()), t);
}

// A frame carries one byte of the relay number: a number above 255 (or below 0) would address
// another relay, so it is refused with the reason and the dialog comes back.
TEST_F(ModelSelection, ARelayNumberTheLineCannotAddressIsRefusedAndAskedAgain) {
    run_mode = MODE_DIRECT;
    for (std::string typed : {"300", "256", "-1", "65836", "000000000300", "4294967301"}) {
        SCOPED_TRACE(typed);
        relay.relay_number = 0;
        std::vector<std::string> seen;
        screen.on_key = [&](kit::HeadlessBackend& s) { seen.push_back(s.text(11, 14, 52)); };
        screen.push_key(kit::keys::BACKSPACE);  // the 0 proposed
        screen.push_text(typed);
        screen.push_keys({kit::keys::ENTER, ' ', kit::keys::ESC});  // the reason, then Esc
        EXPECT_FALSE(select());
        EXPECT_EQ(screen.keys_left(), 0u);
        EXPECT_EQ(relay.relay_number, 0) << "Esc in the dialog shown again";
        std::string reason = std::string(text::program_text(msg::RELAY_NUMBER_UNREACHABLE)) + " " + typed;
        ASSERT_GE(seen.size(), 2u);
        EXPECT_EQ(seen[seen.size() - 2].substr(0, reason.size()), reason);
    }
    // 255 is the highest relay the line reaches: it is taken (and, with no line here, nothing can
    // be sent to it: that is what is said).
    std::vector<std::string> seen;
    screen.on_key = [&](kit::HeadlessBackend& s) { seen.push_back(s.text(11, 14, 52)); };
    screen.push_keys({kit::keys::BACKSPACE, '2', '5', '5', kit::keys::ENTER, ' ', kit::keys::ESC});
    EXPECT_FALSE(select());
    EXPECT_EQ(screen.keys_left(), 0u);
    std::string t = text::program_text(msg::LINK_NO_PORT);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].substr(0, t.size()), t);
}

TEST(IdentificationKey, StarsAtTheirPlacesAndNoLongerThanTheText) {
    struct Case {
        const char* identification;
        const char* key;
    } cases[] = {
        {"KVX 14   KVX1201A", "KVX1***A"},
        {"KVX 14   KVX1201AB", "KVX1***A*"},
        {"KVX 14   KVX1201ABCDEFGHIJ", "KVX1***A*******"},  // 24 characters: a key of 15
        {"KVX 14   KVX", "KVX"},
        {"KVX 14   KVX12", "KVX1*"},
        {"KVX 14   ", ""},
        {"short", ""},
    };
    for (const auto& c : cases) {
        char id[24] = {};
        std::memcpy(id, c.identification, strnlen(c.identification, 24));
        EXPECT_EQ(identification_key(id), c.key) << c.identification;
    }
}

}  // namespace
