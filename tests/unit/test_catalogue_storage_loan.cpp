// The storage blocks on loan: every piece of work that puts other values into the catalogue's
// storage blocks (a settings file read, a file built from a document, an import, a write's
// read-back) leaves every block as it found it, whether the work succeeds or fails with a throw.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/storage_loan.h"
#include "cli/settings_document.h"
#include "model/screens/model_selection.h"
#include "settings/relay_copies.h"
#include "settings/write_check.h"
#include "support/paths.h"
#include "text/catalog.h"

namespace {

constexpr const char* MODEL = "KVX1201A";

// Every block of the catalogue, as it stands.
std::vector<std::vector<uint8_t>> all_blocks() {
    std::vector<std::vector<uint8_t>> out;
    for (GroupRecord* g = catalogue().groups; g->code; ++g) out.emplace_back(g->storage, g->storage + g->size);
    return out;
}

// Bytes no document, file or relay of these tests holds.
void fill_with_pattern() {
    int n = 0;
    for (GroupRecord* g = catalogue().groups; g->code; ++g)
        for (size_t i = 0; i < g->size; ++i) g->storage[i] = uint8_t(0xA5 ^ (n++ * 7));
}

// Writes over the whole block of `group`, as a read or a file would.
void scribble(GroupRecord& group) { std::memset(group.storage, 0x3C, group.size); }

class StorageLoanUses : public ::testing::Test {
protected:
    void SetUp() override {
        std::string data = std::filesystem::path(testing_support::data_file("MSJPROGI.CMP")).parent_path().string();
        cd.emplace(data);
        ASSERT_TRUE(text::load_catalogs('I').ok());
        cli::CommonOptions options;
        options.suite = std::filesystem::path(data).parent_path().string();
        options.language = "I";
        ASSERT_NO_THROW(cli::prepare(env, options));
        // A document of the model's defaults, saved as a settings file and as JSON; the bytes of
        // no item are zero, as an import leaves them.
        for (GroupRecord* r : {&g, &p}) std::memset(r->storage, 0, r->size);
        apply_group_defaults(g, MODEL);
        apply_group_defaults(p, MODEL);
        defaults = cli::document_of({&g, &p});
        defaults.model = MODEL;
        good_file = work / "GOOD.AJS";
        cli::save_settings(defaults, good_file, "GOOD.AJS");
        json = cli::settings_json(defaults).dump();
    }

    cli::Environment env;
    std::optional<testing_support::ChangeDir> cd;
    testing_support::TempDir work;
    GroupRecord& g = *find_group('G');
    GroupRecord& p = *find_group('P');
    cli::SettingsDocument defaults;
    std::string good_file;
    std::string json;
};

struct LoanCase {
    const char* name;
    bool throws;
    std::function<void()> work;  // what the case does; its own checks of the result inside
};

TEST_F(StorageLoanUses, EveryUseLeavesEveryBlockAsItFoundItWhetherItSucceedsOrThrows) {
    const std::string bytes = testing_support::read_file(good_file);
    // A file that ends inside its last group: the first is read into the blocks before the end
    // is found.
    const std::string cut = work / "CUT.AJS";
    testing_support::write_file(cut, bytes.substr(0, bytes.size() - 3));
    RelayCopies copies;
    LoanCase cases[] = {
        {"a settings file read", false,
         [&] {
             cli::SettingsDocument doc = cli::load_settings(env, good_file, "GOOD.AJS");
             EXPECT_EQ(doc.blocks, defaults.blocks);
         }},
        {"a settings file that ends inside a group", true, [&] { cli::load_settings(env, cut, "CUT.AJS"); }},
        {"a settings file of another model", true,
         [&] {
             std::string other = bytes;
             other.replace(other.find(MODEL), 8, "KVX9999Z");
             testing_support::write_file(work / "OTHER.AJS", other);
             cli::load_settings(env, work / "OTHER.AJS", "OTHER.AJS");
         }},
        {"a settings file written", false,
         [&] {
             cli::save_settings(defaults, work / "SAVED.AJS", "SAVED.AJS");
             EXPECT_EQ(testing_support::read_file(work / "SAVED.AJS"), bytes);
         }},
        {"a settings file that cannot be written", true,
         [&] { cli::save_settings(defaults, work / "no-such-dir/SAVED.AJS", "SAVED.AJS"); }},
        {"an import", false,
         [&] {
             cli::SettingsDocument doc = cli::import_settings(env, "json", json, "");
             EXPECT_EQ(doc.blocks, defaults.blocks);
         }},
        {"an import of a value outside its rule", true,
         [&] {
             nlohmann::ordered_json spoilt = nlohmann::ordered_json::parse(json);
             for (auto& e : spoilt["groups"]["P"])
                 if (e["index"] == 2) e["value"] = 60000;
             cli::import_settings(env, "json", spoilt.dump(), "");
         }},
        {"a write's read-back", false,
         [&] {
             const std::vector<uint8_t> sent(p.storage, p.storage + p.size);
             VerifiedWrite v = write_then_read_back(
                 p, copies, [](bool& on_line) { return on_line = true; },
                 [&] {
                     scribble(p);
                     return true;
                 });
             EXPECT_EQ(v.values_sent, sent);
             EXPECT_EQ(v.held, std::vector<uint8_t>(p.size, 0x3C));
         }},
        {"a write's read-back that throws", true,
         [&] {
             write_then_read_back(
                 p, copies, [](bool& on_line) { return on_line = true; },
                 [&]() -> bool {
                     scribble(p);
                     throw std::runtime_error("the line went away");
                 });
         }},
    };
    for (const LoanCase& c : cases) {
        SCOPED_TRACE(c.name);
        fill_with_pattern();
        const std::vector<std::vector<uint8_t>> before = all_blocks();
        bool thrown = false;
        try {
            c.work();
        } catch (const cli::Failure&) {
            thrown = true;
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(all_blocks(), before);
    }
}

TEST(StorageLoan, AGroupLentTwiceOverGetsBackWhatItHeldFirst) {
    GroupRecord& p = *find_group('P');
    std::memset(p.storage, 1, p.size);
    {
        StorageLoan outer(p);
        std::memset(p.storage, 2, p.size);
        StorageLoan both({&p, &p, nullptr});
        std::memset(p.storage, 3, p.size);
        EXPECT_EQ(both.kept(p)[0], 2);
        EXPECT_EQ(outer.kept(p)[0], 1);
        EXPECT_TRUE(outer.kept(*find_group('G')).empty());
    }
    EXPECT_EQ(std::vector<uint8_t>(p.storage, p.storage + p.size), std::vector<uint8_t>(p.size, 1));
}

}  // namespace
