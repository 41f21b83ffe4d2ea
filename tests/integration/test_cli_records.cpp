// records called as its function against the relay simulator holding records, with the test
// catalogue of record kinds (the family's own has none): a kind read as text, JSON or CSV, a kind
// cleared, and the kinds a model does not offer.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"
#include "support/info_catalogue.h"
#include "support/model_db.h"

using namespace testing_support;

namespace {

using CliRecords = CliCommandFixture;

size_t lines_in(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

struct RecordsCase {
    const char* what;
    cli::RecordsOptions options;
    int status;
    size_t lines;                   // of the output (0: not counted)
    std::vector<std::string> says;  // in the output or the failure
};

TEST_F(CliRecords, RecordsGivesAKindInEachFormatClearsItOrSaysWhyNot) {
    InfoCatalogue catalogue;
    write_model_database(suite.module() + "/MODELKVX.DBF", info_model_database());
    settle(true, {"--no-drift", "--records", "3"});
    const RecordsCase cases[] = {
        {"the first kind as text", {"", "text", false}, 0, 3, {"Trip", "Pickup", "Reset", "01/01/26"}},
        {"fault reports as text", {"F", "text", false}, 0, 3, {}},
        {"events as CSV, under a heading", {"E", "csv", false}, 0, 4, {"\r\n"}},
        {"events as JSON", {"E", "json", false}, 0, 0, {"\"kind\": \"E\"", "\"relay\": 1", "\"model\": \"KVX1201A\""}},
        {"a kind the model does not offer",
         {"Z", "text", false},
         2,
         0,
         {"--kind Z: the model offers no such record kind"}},
        {"events cleared", {"E", "text", true}, 0, 1, {": records cleared\n"}},
        {"events once cleared", {"E", "text", false}, 0, 1, {"The relay holds no records of this kind\n"}},
    };
    for (const RecordsCase& c : cases) {
        SCOPED_TRACE(c.what);
        SubcommandRun r = call([&] { return cli::run_records(env, common, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure;
        if (c.status != 0) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        } else if (c.lines) {
            EXPECT_EQ(lines_in(r.out), c.lines) << r.out;
        }
        for (const std::string& part : c.says) EXPECT_TRUE(contains(r.out + r.failure, part)) << r.out << r.failure;
    }
    SubcommandRun json = call([&] { return cli::run_records(env, common, cli::RecordsOptions{"F", "json", false}); });
    ASSERT_EQ(json.status, 0) << json.failure;
    EXPECT_EQ(nlohmann::json::parse(json.out)["records"].size(), 3u);
}

TEST_F(CliRecords, AModelThatOffersNoRecordsIsRefused) {
    settle();
    SubcommandRun r = call([&] { return cli::run_records(env, common, cli::RecordsOptions{}); });
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.failure, "KVX1201A: the model offers no information records");
}

}  // namespace
