// read called as its function against the relay simulator: the groups asked for (and those before
// them) into a settings file, and no file at all for a code the model lacks, a file that cannot
// be made or a reply that leaves values out.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliRead = CliCommandFixture;

struct ReadCase {
    const char* what;
    std::vector<std::string> sim_args;
    std::vector<std::string> groups;
    std::string out;
    int status;
    size_t bytes;         // the file's size when made
    std::string failure;  // part of the failure's message
};

TEST_F(CliRead, ReadMakesTheSettingsFileOfTheGroupsAskedForOrNoneWithTheReason) {
    const size_t all = 48 + 48 + 54;
    const ReadCase cases[] = {
        {"every group", {"--no-drift"}, {}, "ALL.AJS", 0, all, ""},
        {"the last group, with those before it", {"--no-drift"}, {"P"}, "P.AJS", 0, all, ""},
        {"the first group alone", {"--no-drift"}, {"G"}, "G.AJS", 0, 48 + 48, ""},
        {"a group the model lacks", {"--no-drift"}, {"X"}, "X.AJS", 2, 0, "X"},
        {"a directory that is not there", {"--no-drift"}, {}, "none/REL.AJS", 5, 0, "none/REL.AJS"},
        {"a reply that leaves values out",
         {"--no-drift", "--fault", "few-items=1@3"},
         {},
         "SHORT.AJS",
         6,
         0,
         "Not a complete read: no file was written\n  Protection settings (P): the relay's reply left out P.1"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        settle(true, c.sim_args);
        SubcommandRun r = call([&] { return cli::run_read(env, common, cli::ReadOptions{c.groups, c.out}); });
        EXPECT_EQ(r.status, c.status) << r.failure;
        EXPECT_TRUE(contains(r.failure, c.failure)) << r.failure;
        EXPECT_TRUE(r.out.empty()) << r.out;
        if (c.bytes) {
            std::string file = read_file(work / c.out);
            EXPECT_EQ(file.size(), c.bytes);
            EXPECT_EQ(file.substr(15, 9), std::string("KVX1201A") + '\0');
        } else {
            EXPECT_NE(access((work / c.out).c_str(), F_OK), 0);
        }
    }
}

}  // namespace
