// journal and journal verify called as their functions, on the journal a write to the relay
// simulator left: the writes listed (by relay, since a time) as text or JSON, and the check's
// statuses for a journal intact, empty, broken or unusable.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliJournal = CliCommandFixture;

struct ListCase {
    const char* what;
    int relay;
    cli::JournalOptions options;
    std::vector<std::string> says;  // in the output; none: the output is empty
};

struct VerifyCase {
    const char* what;
    std::function<void()> make;  // what is done to the journal first
    int status;
    std::string says;  // in the output
};

TEST_F(CliJournal, TheJournalListsTheWritesAskedForAndItsCheckSaysIntactBrokenOrUnusable) {
    settle();
    const std::string dir = suite.suite() + "/JOURNAL";
    {
        SubcommandRun empty = call([&] { return cli::run_journal_verify(env); });
        EXPECT_EQ(empty.status, 0);
        EXPECT_EQ(empty.out, "The journal holds no entry\n");
    }
    settings_with_pickup("HIGH.AJS", 20.5);
    common.access_word_file = "word";
    write_file(work / "word", "1234\n");
    cli::WriteOptions w;
    w.in = "HIGH.AJS";
    w.yes = true;
    w.no_backup = true;
    ASSERT_EQ(call([&] { return cli::run_write(env, common, w); }).status, 0);

    const ListCase lists[] = {
        {"every write",
         -1,
         {"", "text"},
         {"#1 ", "Protection settings (P): verified - Written and verified: 17 values\n",
          "Phase pickup (A): 15.00 / 20.50 / 20.50\n"}},
        {"those to relay 1", 1, {"", "text"}, {"#1 "}},
        {"those to relay 2", 2, {"", "text"}, {}},
        {"those since a time to come", -1, {"2099-01-01", "text"}, {}},
        {"as JSON", -1, {"", "json"}, {"\"seq\": 1", "\"model\": \"KVX1201A\""}},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.what);
        common.relay = c.relay;
        SubcommandRun r = call([&] { return cli::run_journal(env, common, c.options); });
        EXPECT_EQ(r.status, 0) << r.failure;
        if (c.says.empty()) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        for (const std::string& part : c.says) EXPECT_TRUE(contains(r.out, part)) << r.out;
    }

    std::string month;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') month = e->d_name;
    closedir(d);
    const std::string path = dir + "/" + month, intact = read_file(path);
    const VerifyCase checks[] = {
        {"intact", [] {}, 0, "Journal intact: 2 entries"},
        {"its first line taken away", [&] { write_file(path, intact.substr(intact.find('\n') + 1)); }, 1,
         "Entry out of place: entry 2, " + month + " line 1; expected there: entry 1"},
        {"a file no file",
         [&] {
             unlink(path.c_str());
             mkdir(path.c_str(), 0755);
         },
         5, "Journal file unusable: " + month},
    };
    for (const VerifyCase& c : checks) {
        SCOPED_TRACE(c.what);
        c.make();
        SubcommandRun r = call([&] { return cli::run_journal_verify(env); });
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_TRUE(contains(r.out, c.says)) << r.out;
    }
    // The listing says the same of a journal it cannot read, after what it could.
    SubcommandRun listed = call([&] { return cli::run_journal(env, common, cli::JournalOptions{}); });
    EXPECT_EQ(listed.status, 5);
    EXPECT_TRUE(contains(listed.failure, "Journal file unusable: " + month)) << listed.failure;
    rmdir(path.c_str());
}

}  // namespace
