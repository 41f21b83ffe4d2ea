// import called as its function on files alone (no relay): a settings file from JSON or CSV that
// gives back the relay's file byte for byte, and nothing written for a file that fails a check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliImport = CliCommandFixture;

struct ImportCase {
    const char* what;
    cli::ImportOptions options;
    int status;
    std::vector<std::string> says;  // in the failure
};

TEST_F(CliImport, ImportBuildsTheFileTheRelayWouldGiveOrNamesEveryItemThatFails) {
    // The relay's file and its JSON and CSV, from one run against the simulator.
    settle();
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{}, "REL1.AJS"}); }).status, 0);
    for (const char* format : {"json", "csv"})
        ASSERT_EQ(call([&] {
                      return cli::run_show(env, common,
                                           cli::ShowOptions{"REL1.AJS", {}, format, std::string("rel1.") + format});
                  }).status,
                  0);
    nlohmann::json doc = nlohmann::json::parse(read_file(work / "rel1.json"));
    doc["groups"]["P"][0]["value"] = 500.0;        // beyond the pickup's range
    doc["groups"]["P"][15]["value"] = "Sideways";  // no such curve
    doc["groups"]["P"].erase(16);                  // a value missing
    write_file(work / "bad.json", doc.dump());
    write_file(work / "broken.json", "{\"model\": ");
    // From here on the files alone.
    sim.reset();
    const ImportCase cases[] = {
        {"JSON", {"json", "rel1.json", "FROMJSON.AJS", ""}, 0, {}},
        {"CSV", {"csv", "rel1.csv", "FROMCSV.AJS", ""}, 0, {}},
        {"values that fail their checks",
         {"json", "bad.json", "BAD.AJS", ""},
         5,
         {"P.0 Phase pickup (A): Out of range:", "P.15 Phase curve: Not one of the allowed values",
          "P.16 Ground curve: no value given"}},
        {"JSON that ends too soon",
         {"json", "broken.json", "BROKEN.AJS", ""},
         5,
         {"not a file of settings values: JSON"}},
        {"a file that is not there", {"json", "none.json", "NONE.AJS", ""}, 5, {"none.json"}},
        {"a model the database lacks", {"json", "rel1.json", "OTHER.AJS", "KVX9999Z"}, 5, {"KVX9999Z"}},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        SubcommandRun r = call([&] { return cli::run_import(env, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure;
        for (const std::string& part : c.says) EXPECT_TRUE(contains(r.failure, part)) << r.failure;
        if (c.status == 0)
            EXPECT_EQ(read_file(work / c.options.out), read_file(work / "REL1.AJS"));
        else
            EXPECT_NE(access((work / c.options.out).c_str(), F_OK), 0);
    }
}

}  // namespace
