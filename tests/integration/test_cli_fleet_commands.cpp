// fleet backup, check and monitor called as their functions on an inventory of the relay
// simulator and a line that is not there (and a row that is no relay): what each says of every
// relay, the files it leaves and its exit status, drift and failure together.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliFleetCommands = CliCommandFixture;

struct FleetCase {
    const char* what;
    std::function<int()> run;
    int status;
    std::vector<std::string> says;  // in the output or the failure
};

TEST_F(CliFleetCommands, EachFleetCommandTellsEveryRelayAndEndsWithTheStatusOfWhatItFound) {
    settle();
    write_file(work / "one.csv", "name,port,speed,relay\nfeeder,1,9600,1\n");
    write_file(work / "two.csv",
               "name,port,speed,relay\nfeeder,1,9600,1\ngone," + (work / "no-such-tty") + ",9600,1\nbad,1,fast,1\n");
    const cli::FleetBackupOptions backup{"one.csv", "bk/site", "", "fleet.prom"};
    const cli::FleetCheckOptions check{"two.csv", "bk/site", "check.json", ""};
    const FleetCase cases[] = {
        {"the first backup", [&] { return cli::run_fleet_backup(env, common, backup); }, 0, {"feeder: done\n"}},
        {"a check of the same values, one line not there",
         [&] { return cli::run_fleet_check(env, common, check); },
         3,
         {"feeder: same\n", "gone: failed: ", "two.csv:4: "}},
        {"the pickup changed on the relay",
         [&] {
             common.access_word_file = "word";
             write_file(work / "word", "1234\n");
             settings_with_pickup("HIGH.AJS", 20.5);
             cli::WriteOptions w;
             w.in = "HIGH.AJS";
             w.yes = true;
             w.no_backup = true;
             return cli::run_write(env, common, w);
         },
         0,
         {}},
        {"a check that finds the drift, and the failure",
         [&] { return cli::run_fleet_check(env, common, check); },
         4,
         {"feeder: drifted: 1\n  P.0 Phase pickup (A): 15.00 -> 20.50\n", "gone: failed: "}},
        {"a backup that finds the change",
         [&] { return cli::run_fleet_backup(env, common, backup); },
         0,
         {"feeder: changed since the last backup: 1\n  P.0 Phase pickup (A): 15.00 -> 20.50\n"}},
        {"a monitor of two turns",
         [&] {
             return cli::run_fleet_monitor(env, common, cli::FleetMonitorOptions{"two.csv", 0, 2, "D", "json", ""});
         },
         3,
         {"\"name\":\"feeder\"", "\"name\":\"gone\",\"relay\":1,\"result\":\"failed\""}},
    };
    for (const FleetCase& c : cases) {
        SCOPED_TRACE(c.what);
        SubcommandRun r = call(c.run);
        EXPECT_EQ(r.status, c.status) << r.failure << r.out << r.err;
        for (const std::string& part : c.says) EXPECT_TRUE(contains(r.out + r.err, part)) << r.out << r.err;
    }
    // The backup's files, its summary without times, the check's result and the metrics.
    EXPECT_EQ(read_file(work / "bk/site/feeder.AJS").size(), 48u + 48u + 54u);
    EXPECT_TRUE(contains(read_file(work / "bk/site/feeder.txt"), "Phase pickup"));
    nlohmann::json summary = nlohmann::json::parse(read_file(work / "bk/site/fleet.json"));
    EXPECT_FALSE(summary.contains("started_at"));
    EXPECT_EQ(summary["relays"][0]["result"], "done");
    nlohmann::json checked = nlohmann::json::parse(read_file(work / "check.json"));
    EXPECT_EQ(checked["summary"]["drifted"], 1);
    EXPECT_EQ(checked["summary"]["failed"], 1);
    EXPECT_EQ(checked["summary"]["bad_rows"], 1);
    EXPECT_TRUE(contains(read_file(work / "fleet.prom"),
                         "telvara_relay_up{command=\"backup\",inventory=\"one\",name=\"feeder\""));
}

}  // namespace
