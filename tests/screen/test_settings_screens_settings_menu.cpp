// The settings menu on the headless screen: the group's values in sight under its bar, the
// entries a run mode allows, the first read from the relay, and what the entries do.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <string>

#include "catalogue/records.h"
#include "kit/headless.h"
#include "link/script_port.h"
#include "message_names.h"
#include "os/ticks.h"
#include "protocol/line_engine.h"
#include "screen/window_library.h"
#include "settings/screens/settings_menu.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "support/settings_screen.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

class SettingsMenu : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        relay.engine = &line.engine;
        relay.relay_number = 1;
        relay.access_level = ACCESS_FULL;
        context.relay = &relay;
        context.model = "KVX1201A";
        context.display_kind = 'C';
        context.groups = {find_group('G'), find_group('P')};
        context.files = &files;
    }
    ScriptedLine line;  // nothing answers unless a test scripts a reply
    RelayContext relay;
    SettingsFiles files;
    SettingsMenuContext context;
};

TEST_F(SettingsMenu, EveryLabelAndValueOfTheGroupStaysInSightUnderTheBar) {
    context.offline = true;
    for (char code : {'P', 'G'}) {
        SCOPED_TRACE(code);
        GroupRecord& group = *find_group(code);
        std::vector<std::string> rows;
        screen.on_key = [&](kit::HeadlessBackend& s) {
            if (rows.empty())
                for (int r = 0; r < 25; ++r) rows.push_back(s.text(r, 0, 80));
        };
        screen.push_key(keys::ESC);
        EXPECT_EQ(settings_menu(context, group), 1);
        ASSERT_EQ(rows.size(), 25u);
        // The bar's entries on the menu line.
        for (int n :
             {msg::SETTINGS_EDIT, msg::SETTINGS_FILE, msg::SETTINGS_RELAY, msg::SETTINGS_ACTIVATE, msg::SETTINGS_BACK})
            EXPECT_NE(rows[SETTINGS_BAR_ROW].find(text::program_text(n)), std::string::npos) << n;
        // Every present item's label, whole, one row above its catalogue row.
        for (int i = 0; i < group.item_count; ++i) {
            const ItemDescriptor& item = group.items[i];
            if (item.presence == 0) continue;
            int r, c;
            std::string label = text::device_text(item.label, &r, &c);
            while (!label.empty() && label.back() == ' ') label.pop_back();
            ASSERT_GT(r - 1, SETTINGS_BAR_ROW + 1) << label;
            EXPECT_EQ(rows[size_t(r - 1)].substr(size_t(c), label.size()), label) << "item " << i;
        }
        screen.on_key = nullptr;
    }
}

TEST_F(SettingsMenu, OfflineTheRelayEntriesAreDisabledAndNothingIsRead) {
    context.offline = true;
    // Right to the relay entry: the highlight steps over it and over "activate" to "back".
    screen.push_keys({keys::RIGHT, keys::RIGHT, keys::ENTER});
    EXPECT_EQ(settings_menu(context, *find_group('P')), 1);
    EXPECT_TRUE(line.port.frames.empty());
}

TEST_F(SettingsMenu, OnlineTheGroupIsReadOnEntryAndAFailedReadStillOpensTheMenu) {
    context.offline = false;
    std::vector<std::string> seen;
    screen.on_key = [&](kit::HeadlessBackend& s) { seen.push_back(s.text(11, 14, 52)); };
    screen.push_keys({' ', keys::ESC});  // the time-out's error window, then leave
    EXPECT_EQ(settings_menu(context, *find_group('P')), 1);
    ASSERT_EQ(line.port.frames.size(), 1u);
    EXPECT_EQ(line.port.frames[0][5], 'A');
    EXPECT_EQ(line.port.frames[0][6], 'L');
    EXPECT_EQ(line.port.frames[0][9], 'P');
    ASSERT_FALSE(seen.empty());
    std::string timeout = text::program_text(msg::LINK_NO_REPLY);
    EXPECT_EQ(seen[0].substr(0, timeout.size()), timeout);
}

TEST_F(SettingsMenu, SaveThenLoadMovesValuesOnlyBetweenTheFileAndTheGroups) {
    context.offline = true;
    GroupRecord& p = *find_group('P');
    float pickup = 12.5f;
    std::memcpy(p.storage, &pickup, 4);
    // File > Save, the name dialog: TEST, Enter.
    screen.push_keys({keys::RIGHT, keys::ENTER, keys::DOWN, keys::ENTER});
    screen.push_key(kit::keys::CLEAR_FIELD);
    screen.push_text("TEST");
    screen.push_keys({keys::ENTER, keys::ESC});
    EXPECT_EQ(settings_menu(context, p), 1);
    EXPECT_STREQ(files.current_name, "TEST.AJS");
    struct stat st {};
    ASSERT_EQ(stat((dir / "ajs/TEST.AJS").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 48 + 48 + 54);

    // Another value, then File > Load of the file: the saved value comes back.
    pickup = 30.0f;
    std::memcpy(p.storage, &pickup, 4);
    screen.push_keys({keys::RIGHT, keys::ENTER, keys::ENTER, keys::ENTER, keys::ESC});
    EXPECT_EQ(settings_menu(context, p), 1);
    float back;
    std::memcpy(&back, p.storage, 4);
    EXPECT_FLOAT_EQ(back, 12.5f);
    EXPECT_TRUE(line.port.frames.empty());  // nothing went to the relay
}

}  // namespace
