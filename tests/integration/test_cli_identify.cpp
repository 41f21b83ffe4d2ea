// identify called as its function against the relay simulator: the text and the JSON of what the
// relay is and offers, and the relays it cannot name.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliIdentify = CliCommandFixture;

// One row of the table, with its own simulator: the arguments decide which model answers, and the
// port decides whether the command reaches it at all.
struct IdentifyCase {
    const char* what;
    std::vector<std::string> sim_args;
    std::string port;  // "": the suite's port 1
    std::string format;
    int status;
    std::vector<std::string> says;  // in the output, or in the failure
};

TEST_F(CliIdentify, IdentifyNamesTheRelayItsModelAndWhatItOffersOrWhyNot) {
    // The database names a model by a pattern: KVX1201A falls under KVX1*0*A, with 2 and 1 in the
    // places of the stars. KVX9999Z has no entry and ends with status 4, a missing port with 3.
    const IdentifyCase cases[] = {
        {"text",
         {"--no-drift"},
         "",
         "text",
         0,
         {"Identification: KVX 14   KVX1201A\n", "Model: KVX1201A\n", "Model in the database: KVX1*0*A\n",
          "Protection settings (P)", "Measurement groups: Measurements (R), Relay status (D)\n",
          "Information records: -\n"}},
        {"json", {"--no-drift"}, "", "json", 0, {"\"database_model\": \"KVX1*0*A\"", "\"kind\": \"measurements\""}},
        {"a model the database does not know, named in full",
         {"--no-drift", "--model", "KVX9999Z"},
         "",
         "text",
         4,
         {"KVX9999Z"}},
        {"a port that is not there", {"--no-drift"}, "no-such-device", "text", 3, {"no-such-device", "does not exist"}},
    };
    for (const IdentifyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Called on every pass, since the rows ask for simulators with different arguments.
        settle(true, c.sim_args);
        // Written on every pass, the empty value too, so that no row depends on the port of the
        // one before.
        common.port = c.port.empty() ? "" : work / c.port;
        SubcommandRun r = call([&] { return cli::run_identify(env, common, cli::IdentifyOptions{c.format}); });
        EXPECT_EQ(r.status, c.status) << r.failure << r.out;
        for (const std::string& part : c.says) EXPECT_TRUE(contains(r.out + r.failure, part)) << r.out << r.failure;
        // A failed identify must print nothing to standard output, so the text expected of such a
        // row has to come from the failure.
        if (c.status != 0) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
}

TEST_F(CliIdentify, IdentifyAsJsonListsEveryGroupByCodeTitleAndKind) {
    settle();
    SubcommandRun r = call([&] { return cli::run_identify(env, common, cli::IdentifyOptions{"json"}); });
    ASSERT_EQ(r.status, 0) << r.failure;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["relay"], 1);
    EXPECT_EQ(j["model"], "KVX1201A");
    EXPECT_EQ(j["identification"], "KVX 14   KVX1201A");
    EXPECT_TRUE(j["records"].empty());
    std::vector<std::string> settings;
    for (const auto& g : j["groups"])
        if (g["kind"] == "settings") settings.push_back(g["code"]);
    // The comparison is by order as well as content: G has to be listed before P, and groups of
    // other kinds, such as measurements, were passed over above.
    EXPECT_EQ(settings, (std::vector<std::string>{"G", "P"}));
}

}  // namespace
