// monitor called as its function against the relay simulator: the turns asked for, one line each
// as text, JSON or CSV (under a heading), and a group the model does not measure.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliMonitor = CliCommandFixture;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct MonitorCase {
    const char* what;
    cli::MonitorOptions options;
    int status;
    size_t lines;
    std::string first, last;  // what the first and the last line begin with or hold
};

TEST_F(CliMonitor, MonitorGivesALineATurnInEachFormat) {
    settle();
    const MonitorCase cases[] = {
        {"text", {"R", 0, 3, "text"}, 0, 3, "20", "  Phase A current="},
        {"JSON", {"D", 0, 2, "json"}, 0, 2, "{\"time\":\"20", "\"group\":\"D\""},
        {"CSV", {"R", 0, 2, "csv"}, 0, 3, "time,R.0 ", "\r"},
        {"a group the model does not measure", {"X", 0, 1, "text"}, 2, 0, "", ""},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.what);
        SubcommandRun r = call([&] { return cli::run_monitor(env, common, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure;
        std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), c.lines) << r.out;
        if (lines.empty()) continue;
        EXPECT_EQ(lines.front().rfind(c.first, 0), 0u) << lines.front();
        EXPECT_TRUE(contains(lines.back(), c.last)) << lines.back();
    }
}

TEST_F(CliMonitor, MonitorAsJsonGivesEachItemWithItsLabelAndValue) {
    settle();
    SubcommandRun r = call([&] { return cli::run_monitor(env, common, cli::MonitorOptions{"D", 0, 1, "json"}); });
    ASSERT_EQ(r.status, 0) << r.failure;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["relay"], 1);
    EXPECT_EQ(j["values"][3]["label"], "Phase A current");
    EXPECT_TRUE(j["values"][3]["value"].is_number());
    EXPECT_EQ(j["values"][1]["value"]["Phase A"], "Pickup");
}

}  // namespace
