// The one check of every value a write sends: every kind of bad value, on every path in the engine
// that sends values, is named with its item, its value and its rule, and nothing goes on the line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/value_check.h"
#include "catalogue/value_origins.h"
#include "cli/settings_document.h"
#include "model/screens/model_selection.h"
#include "protocol/relay_exchange.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "text/catalog.h"

namespace {

constexpr const char* MODEL = "KVX1201A";

void set_value(nlohmann::ordered_json& doc, const char* group, int index, const nlohmann::ordered_json& value) {
    for (auto& e : doc["groups"][group])
        if (e["index"] == index) e["value"] = value;
}

void put_word(const GroupRecord& g, size_t item, uint16_t v) { std::memcpy(g.items[item].value, &v, 2); }

// A group of one bit item whose table names bit 7 of its byte alone.
const OptionEntry BIT_TABLE[8] = {{160, 160, 31}};
uint8_t bit_storage[2];
const ItemDescriptor BIT_ITEMS[1] = {
    {KIND_BITS, 3, 1, 1, bit_storage, BIT_TABLE, nullptr, nullptr, 30, 0, 0, 0},
};
GroupRecord bit_group = {'*', 20, 'B', 0, 'A', 0, 0, 0, {0x80}, 1, BIT_ITEMS, 2, bit_storage, 2, 2};

class ValueFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::path(testing_support::data_file("MSJPROGI.CMP")).parent_path().string();
        cd.emplace(dir);
        ASSERT_TRUE(text::load_catalogs('I').ok());
        apply_group_defaults(p, MODEL);
        apply_group_defaults(g, MODEL);
        bit_storage[0] = 0x80;
        for (GroupRecord* r : {&p, &g, &bit_group}) origins.set(*r, ValueOrigin::relay);
        line.engine = &scripted.engine;
        line.unit = 1;
        line.access_code = "1234";
    }
    // A write of the group through the engine: what it says, and whether anything went out.
    GroupWriteOutcome write(GroupRecord& group) {
        GroupWriteSteps steps;
        steps.model = MODEL;
        steps.origins = &origins;
        return write_group(line, group, steps);
    }

    std::string dir;
    std::optional<testing_support::ChangeDir> cd;
    testing_support::ScriptedLine scripted;
    RelayChannel line;
    ValueOrigins origins;
    GroupRecord& p = *find_group('P');
    GroupRecord& g = *find_group('G');
};

struct BadCase {
    const char* name;
    std::function<void()> spoil;
    GroupRecord* group;
    size_t item;
    RuleBreach breach;
    std::string text;  // rule_fault_line
};

TEST_F(ValueFaults, EveryKindOfBadValueIsNamedAndNothingGoesOut) {
    BadCase cases[] = {
        {"below its range", [this] { put_word(p, 1, 0); }, &p, 1, RuleBreach::below_range,
         "Ground pickup (x0.1 A): 0 (0x0000) below its rule 2 / 60"},
        {"above its range, never a wrapped number", [this] { put_word(p, 2, 60000); }, &p, 2, RuleBreach::above_range,
         "Instantaneous delay (ms): 60000 (0xEA60) above its rule 10 / 500"},
        {"an option code in no table", [this] { put_word(g, 0, 5); }, &g, 0, RuleBreach::option_not_in_table,
         "System frequency: 5 (0x0005) not one of its options"},
        {"a one-of-eight value that is no choice", [this] { put_word(p, 5, 0); }, &p, 5,
         RuleBreach::option_not_in_table, "Instantaneous element: 0x0000 not one of its options"},
        {"a bit outside its mask", [] { bit_storage[0] = 0x81; }, &bit_group, 0, RuleBreach::bit_outside_mask,
         "System frequency: 0x81 a bit its options do not name"},
        {"unknown after a failed read", [this] { origins.forget_items(p, {3}); }, &p, 3, RuleBreach::unknown,
         "Phase time dial: unknown: read the group from the relay, or load a file"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.spoil();
        std::vector<RuleFault> faults = check_group_rules(*c.group, MODEL, {}, origins.unknown_items(*c.group));
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0].item, c.item);
        EXPECT_EQ(faults[0].breach, c.breach);
        EXPECT_EQ(rule_fault_line(faults[0], MODEL), c.text);

        scripted.port.frames.clear();
        GroupWriteOutcome out = write(*c.group);
        EXPECT_EQ(out.stage, GroupWriteOutcome::bad_value);
        ASSERT_EQ(out.bad_values.size(), 1u);
        EXPECT_EQ(out.bad_values[0].item, c.item);
        EXPECT_FALSE(out.on_line);
        EXPECT_TRUE(scripted.port.frames.empty()) << "not even the access code goes out";
    }
}

TEST_F(ValueFaults, EveryBadValueOfAGroupIsNamedInItemOrderAndSoundValuesGoOut) {
    // Sound values are written (the check refuses nothing that stands).
    EXPECT_TRUE(check_group_rules(p, MODEL).empty());
    GroupWriteOutcome good = write(p);
    EXPECT_EQ(good.stage, GroupWriteOutcome::sent);
    EXPECT_FALSE(scripted.port.frames.empty());

    // A group whose first read failed: every value is unknown, whatever the storage holds.
    origins.set(p, ValueOrigin::unknown);
    std::vector<RuleFault> unknown = check_group_rules(p, MODEL, {}, origins.unknown_items(p));
    EXPECT_EQ(unknown.size(), 17u);

    // A file's block checked where it stands, the storage left as it was.
    std::vector<uint8_t> block(p.storage, p.storage + p.size);
    uint16_t zero = 0, big = 60000;
    std::memcpy(block.data() + 4, &zero, 2);  // item 1
    std::memcpy(block.data() + 6, &big, 2);   // item 2
    float pickup = 0;
    std::memcpy(block.data(), &pickup, 4);  // item 0
    std::vector<uint8_t> storage_before(p.storage, p.storage + p.size);
    std::vector<RuleFault> faults = check_group_rules(p, MODEL, block);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0].item, 0u);
    EXPECT_EQ(faults[1].item, 1u);
    EXPECT_EQ(faults[2].item, 2u);
    EXPECT_EQ(rule_fault_text(faults[0], MODEL, block), "0.00 (0x00000000) below its rule 2.00 / 90.00");
    EXPECT_EQ(std::vector<uint8_t>(p.storage, p.storage + p.size), storage_before);
}

// A file imported from JSON with a bad value is refused by the same rules before it could be
// written, each item named.
TEST_F(ValueFaults, AnImportWithABadValueIsRefusedNamingIt) {
    cli::Environment env;
    cli::CommonOptions options;
    options.suite = std::filesystem::path(dir).parent_path().string();
    options.language = "I";
    ASSERT_NO_THROW(cli::prepare(env, options));
    cli::SettingsDocument doc = cli::document_of({&g, &p});
    nlohmann::ordered_json json = cli::settings_json(doc);
    json["model"] = MODEL;
    struct {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> spoil;
        std::string named;
    } cases[] = {
        {"below", [](nlohmann::ordered_json& j) { set_value(j, "P", 1, 0); }, "P.1"},
        {"above", [](nlohmann::ordered_json& j) { set_value(j, "P", 2, 60000); }, "P.2"},
        {"no such option", [](nlohmann::ordered_json& j) { set_value(j, "G", 0, "100 Hz"); }, "G.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json spoilt = json;
        c.spoil(spoilt);
        try {
            cli::import_settings(env, "json", spoilt.dump(), "");
            ADD_FAILURE() << "imported";
        } catch (const cli::Failure& f) {
            EXPECT_EQ(f.status, cli::EXIT_FILE);
            EXPECT_NE(f.message.find(c.named), std::string::npos) << f.message;
        }
    }
}

TEST(ValueOriginsOfGroups, AReadThatLeftItemsOutKeepsWhatWasKnownOfThem) {
    GroupRecord& p = *find_group('P');
    ValueOrigins origins;
    EXPECT_EQ(origins.origin(p), ValueOrigin::unknown);
    EXPECT_EQ(origins.unknown_items(p).size(), 17u);  // the present items; unused slots are not values
    // A first read that carried item 0 alone: the rest is still not known.
    origins.set_except(p, ValueOrigin::relay, [] {
        std::vector<size_t> v;
        for (size_t i = 1; i < 17; ++i) v.push_back(i);
        return v;
    }());
    EXPECT_TRUE(origins.known(p, 0));
    EXPECT_EQ(origins.unknown_items(p).size(), 16u);
    // A whole read, then one that left out items 2 and 3: they keep their earlier, known values.
    origins.set(p, ValueOrigin::relay);
    origins.set_except(p, ValueOrigin::relay, {2, 3});
    EXPECT_TRUE(origins.unknown_items(p).empty());
    origins.set(p, ValueOrigin::file);
    EXPECT_EQ(origins.origin(p), ValueOrigin::file);
    EXPECT_EQ(value_origin_message(ValueOrigin::file), 1103);
}

}  // namespace
