#pragma once
// A suite with the relay simulator on its port 1 and a scratch working directory, for tests that
// run telvara-cli as a program against it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"

namespace testing_support {

struct CliFixture : ::testing::Test {
    TempSuite suite;
    TempDir work;
    std::unique_ptr<SimProcess> sim;

    void start(const std::vector<std::string>& sim_args = {"--no-drift"}) {
        ConfigRecord c = TempSuite::default_config();
        suite.write_config(c);
        sim = std::make_unique<SimProcess>(suite.suite() + "/COM1", sim_args);
        ASSERT_TRUE(sim->running());
    }
    std::vector<std::string> common(std::vector<std::string> args) const {
        std::vector<std::string> out = {"--suite", suite.suite(), "--relay", "1", "--language", "I"};
        out.insert(out.end(), args.begin(), args.end());
        return out;
    }
    CliRun cli(std::vector<std::string> args, const std::string& input = "", const std::vector<std::string>& env = {},
               bool no_terminal = false) {
        return run_cli(work.path(), common(std::move(args)), input, env, !no_terminal);
    }
    // The write frames ('A' 'E') the relay received.
    size_t writes_received() const {
        size_t n = 0;
        for (const SimLogLine& l : sim->received())
            if (l.bytes.size() > 7 && l.bytes[5] == 'A' && l.bytes[6] == 'E') ++n;
        return n;
    }
    // Makes a settings file of the relay's values with the phase pickup (P.0) changed.
    std::string file_with_pickup(double value) {
        CliRun read = cli({"show", "--format", "json"});
        EXPECT_EQ(read.status, 0) << read.output;
        nlohmann::json doc = nlohmann::json::parse(read.output);
        doc["groups"]["P"][0]["value"] = value;
        write_file(work / "changed.json", doc.dump());
        CliRun import = cli({"import", "changed.json", "--out", "CHANGED.AJS"});
        EXPECT_EQ(import.status, 0) << import.output;
        return "CHANGED.AJS";
    }
};

}  // namespace testing_support
