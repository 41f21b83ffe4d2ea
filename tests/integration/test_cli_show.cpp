// show called as its function: a settings file's values, or the relay's, as text, JSON or CSV, to
// standard output or a file; the groups asked for; and the usage and file faults.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliShow = CliCommandFixture;

struct ShowCase {
    const char* what;
    cli::ShowOptions options;
    int relay;
    int status;
    std::vector<std::string> says;  // in the output (or the file --out names), or the failure
    std::vector<std::string> not_said;
};

TEST_F(CliShow, ShowGivesTheValuesOfAFileOrTheRelayInEachFormat) {
    settle();
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{}, "REL1.AJS"}); }).status, 0);
    const ShowCase cases[] = {
        {"a file as text",
         {"REL1.AJS", {}, "text", ""},
         1,
         0,
         {"Phase pickup", "15.00 A", "Definite time", "50 Hz"},
         {}},
        {"a file's group", {"REL1.AJS", {"P"}, "text", ""}, 1, 0, {"Phase pickup"}, {"50 Hz"}},
        {"a file as CSV", {"REL1.AJS", {}, "csv", ""}, 1, 0, {"KVX1201A,,P,0,Phase pickup,A,15.0,15.00\r\n"}, {}},
        {"a file as JSON into a file",
         {"REL1.AJS", {}, "json", "rel1.json"},
         1,
         0,
         {"\"label\": \"Phase pickup\""},
         {}},
        {"the relay's settings", {"", {}, "text", ""}, 1, 0, {"Phase pickup", "50 Hz"}, {"Phase A current"}},
        {"the relay's measurements", {"", {"R"}, "text", ""}, 1, 0, {"Phase A current"}, {"Phase pickup"}},
        {"neither a file nor a relay", {"", {}, "text", ""}, -1, 2, {"show: a settings file or --relay N"}, {}},
        {"a group the file lacks", {"REL1.AJS", {"R"}, "text", ""}, 1, 2, {"R"}, {}},
        {"a file that is not there", {"NOSUCH.AJS", {}, "text", ""}, 1, 5, {"NOSUCH.AJS"}, {}},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.what);
        common.relay = c.relay;
        SubcommandRun r = call([&] { return cli::run_show(env, common, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure;
        std::string said = c.options.out.empty() ? r.out + r.failure : read_file(work / c.options.out);
        for (const std::string& part : c.says) EXPECT_TRUE(contains(said, part)) << said;
        for (const std::string& part : c.not_said) EXPECT_FALSE(contains(said, part)) << said;
    }
}

// Values the relay's reply left out are shown as unknown, never as a zero, and the run says so.
TEST_F(CliShow, ShowOfAShortReplyGivesTheUnknownValuesAndTheIncompleteStatus) {
    settle(true, {"--no-drift", "--fault", "few-items=1@3"});
    SubcommandRun r = call([&] { return cli::run_show(env, common, cli::ShowOptions{"", {}, "json", ""}); });
    EXPECT_EQ(r.status, 6) << r.failure;
    EXPECT_TRUE(contains(r.failure, "P.1 Ground pickup")) << r.failure;
    nlohmann::json shown = nlohmann::json::parse(r.out);
    EXPECT_EQ(shown["groups"]["P"][0]["value"], 15.0);
    EXPECT_TRUE(shown["groups"]["P"][1]["value"].is_null());
    EXPECT_EQ(shown["groups"]["P"][1]["text"], "unknown");
}

}  // namespace
