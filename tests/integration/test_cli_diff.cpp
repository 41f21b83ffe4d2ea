// diff called as its function: two settings files, or a file and the relay simulator, item by
// item, as text or JSON, with items left out, and its usage, model and file faults.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliDiff = CliCommandFixture;

// One row of the table. The options hold the files, the items left out and the format; the row
// passes when the exit status and each expected piece of text agree.
struct DiffCase {
    const char* what;
    cli::DiffOptions options;
    // Copied to common.relay before the call. -1 stands for no relay, which leaves a single file
    // without a second side, so that row ends with status 2.
    int relay;
    // 0 for equal, 1 for values that differ, 2 for wrong usage or an unknown item, 5 for a missing
    // file.
    int status;
    std::vector<std::string> says;  // in the output or the failure
};

TEST_F(CliDiff, DiffNamesEveryItemThatDiffersOrSaysWhyItCannotCompare) {
    settle();
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{}, "REL1.AJS"}); }).status, 0);
    // GEN.AJS holds group G alone, so P is not compared: against HIGH.AJS the pickup of 30.00 is
    // not counted and the status stays 0.
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{"G"}, "GEN.AJS"}); }).status, 0);
    settings_with_pickup("HIGH.AJS", 30.0);
    // The first side stands left of the arrow, so HIGH.AJS against the relay gives the reverse,
    // 30.00 -> 15.00.
    const std::string line = "P.0 Phase pickup (A): 15.00 -> 30.00\n";
    const DiffCase cases[] = {
        {"two files that differ", {{"REL1.AJS", "HIGH.AJS"}, {}, "text"}, 1, 1, {"Values that differ: 1\n" + line}},
        {"the same file", {{"REL1.AJS", "REL1.AJS"}, {}, "text"}, 1, 0, {"Equal\n"}},
        {"the differing item left out", {{"REL1.AJS", "HIGH.AJS"}, {"P.0"}, "text"}, 1, 0, {"Equal\n"}},
        {"a file and the relay", {{"HIGH.AJS"}, {}, "text"}, 1, 1, {"P.0 Phase pickup (A): 30.00 -> 15.00\n"}},
        {"a file of one group and the relay", {{"GEN.AJS"}, {}, "text"}, 1, 0, {"Equal\n"}},
        {"a file of one group and one of both",
         {{"GEN.AJS", "HIGH.AJS"}, {}, "text"},
         1,
         0,
         {"Not compared, not in GEN.AJS: Protection settings (P)\nEqual\n"}},
        {"as JSON", {{"REL1.AJS", "HIGH.AJS"}, {}, "json"}, 1, 1, {"\"count\": 1", "\"now\": 30.0"}},
        {"an item that is none of the file's",
         {{"REL1.AJS", "HIGH.AJS"}, {"P.99"}, "text"},
         1,
         2,
         {"--ignore P.99", "P.0 P.1"}},
        {"one file and no relay",
         {{"REL1.AJS"}, {}, "text"},
         -1,
         2,
         {"diff: two settings files, or one and --relay N"}},
        {"a file that is not there", {{"NOSUCH.AJS", "REL1.AJS"}, {}, "text"}, 1, 5, {"NOSUCH.AJS"}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every pass because common outlives the row; the -1 of one row would otherwise
        // reach the next.
        common.relay = c.relay;
        SubcommandRun r = call([&] { return cli::run_diff(env, common, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure << r.out;
        for (const std::string& part : c.says)
            EXPECT_TRUE(contains(r.out + r.err + r.failure, part)) << r.out << r.failure;
    }
}

// With JSON the one object is all standard output holds; what was not compared goes beside it.
TEST_F(CliDiff, DiffAsJsonIsOneObjectAndTheGroupsNotComparedGoToTheErrorOutput) {
    settle();
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{"G"}, "GEN.AJS"}); }).status, 0);
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{}, "REL1.AJS"}); }).status, 0);
    SubcommandRun files = call([&] {
        return cli::run_diff(env, common, cli::DiffOptions{{"GEN.AJS", "REL1.AJS"}, {}, "json"});
    });
    ASSERT_EQ(files.status, 0) << files.failure;
    // parse throws on text after the object, so a notice mixed into standard output fails the test
    // here.
    nlohmann::json j = nlohmann::json::parse(files.out);
    EXPECT_TRUE(j["relay"].is_null());
    // Equality covers the groups both files hold; the missing P does not count as a difference.
    EXPECT_EQ(j["equal"], true);
    EXPECT_EQ(files.err, "Not compared, not in GEN.AJS: Protection settings (P)\n");
    // With one file the relay takes the second side, so "b" is the word relay instead of a file
    // name.
    SubcommandRun relay = call([&] { return cli::run_diff(env, common, cli::DiffOptions{{"GEN.AJS"}, {}, "json"}); });
    ASSERT_EQ(relay.status, 0) << relay.failure;
    j = nlohmann::json::parse(relay.out);
    EXPECT_EQ(j["b"], "relay");
    EXPECT_EQ(j["relay"], 1);
}

}  // namespace
