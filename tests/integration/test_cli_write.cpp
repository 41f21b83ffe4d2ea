// write called as its function against the relay simulator: each refusal before anything goes on
// the line (rights, rules, the backup's name, the model, no terminal to ask on), the write with its
// backup and verified read-back, nothing sent when nothing changes, and the outcome as JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliWrite = CliCommandFixture;

struct WriteCase {
    const char* what;
    std::string word;  // the first line of the access word's file
    cli::WriteOptions options;
    int status;
    std::vector<std::string> says;  // in the output or the failure
    bool sent;                      // whether write frames went out
};

cli::WriteOptions writing(const std::string& file) {
    cli::WriteOptions o;
    o.in = file;
    o.yes = true;
    o.no_backup = true;
    return o;
}

cli::WriteOptions with(cli::WriteOptions o, void (*change)(cli::WriteOptions&)) {
    change(o);
    return o;
}

TEST_F(CliWrite, WriteRefusesBeforeTheLineOrWritesAndVerifies) {
    settle();
    settings_with_pickup("HIGH.AJS", 20.5);
    settings_with_pickup("HIGHER.AJS", 25.0);
    write_file(work / "TAKEN.AJS", "");
    common.access_word_file = "word";
    const WriteCase cases[] = {
        {"the read word", "LEER", writing("HIGH.AJS"), 4, {"Access denied: full access rights are needed"}, false},
        {"part of the full word", "123", writing("HIGH.AJS"), 4, {"Access denied"}, false},
        {"a file that is not there", "1234", writing("NOSUCH.AJS"), 5, {"NOSUCH.AJS"}, false},
        {"a backup name that is taken",
         "1234",
         with(writing("HIGH.AJS"),
              [](cli::WriteOptions& o) {
                  o.no_backup = false;
                  o.backup = "TAKEN.AJS";
              }),
         5,
         {"TAKEN.AJS: a backup never replaces a file, and this one exists"},
         false},
        {"the backup named as the file to write",
         "1234",
         with(writing("HIGH.AJS"),
              [](cli::WriteOptions& o) {
                  o.no_backup = false;
                  o.backup = "HIGH.AJS";
              }),
         5,
         {"HIGH.AJS: this is the file to write"},
         false},
        {"a group the model lacks",
         "1234",
         with(writing("HIGH.AJS"), [](cli::WriteOptions& o) { o.groups = {"X"}; }),
         2,
         {"X"},
         false},
        {"a group the model lacks, with a backup",
         "1234",
         with(writing("HIGH.AJS"),
              [](cli::WriteOptions& o) {
                  o.groups = {"Q"};
                  o.no_backup = false;
              }),
         2,
         {"Q"},
         false},
        {"nobody to ask",
         "1234",
         with(writing("HIGH.AJS"), [](cli::WriteOptions& o) { o.yes = false; }),
         4,
         {"Not written: no terminal to ask on"},
         false},
        {"the write",
         "1234",
         writing("HIGH.AJS"),
         0,
         {"Phase pickup (A)              15.00 -> 20.50", "not sent: nothing to change",
          "Written and verified: 17 values"},
         true},
        {"the same values again",
         "1234",
         writing("HIGH.AJS"),
         0,
         {"Nothing sent: the relay already holds these values"},
         false},
        {"the same values again, forced",
         "1234",
         with(writing("HIGH.AJS"), [](cli::WriteOptions& o) { o.force = true; }),
         0,
         {"Written and verified"},
         true},
        {"with a backup of its own name",
         "1234",
         with(writing("HIGHER.AJS"),
              [](cli::WriteOptions& o) {
                  o.no_backup = false;
                  o.backup = "BEFORE.AJS";
              }),
         0,
         {"Backup of the relay's values: BEFORE.AJS", "20.50 -> 25.00"},
         true},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(work / "word", c.word + "\n");
        size_t before = writes_received();
        SubcommandRun r = call([&] { return cli::run_write(env, common, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure << r.out;
        for (const std::string& part : c.says) EXPECT_TRUE(contains(r.out + r.failure, part)) << r.out << r.failure;
        EXPECT_FALSE(shows_secret(r.out + r.err + r.failure, "1234"));
        // The simulator's log is written as frames complete.
        usleep(100000);
        EXPECT_EQ(writes_received() > before, c.sent);
    }
    // A refused argument leaves no backup behind: only the backup named was made.
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        EXPECT_NE(entry.path().filename().string().rfind("KVX1201A-", 0), 0u) << entry.path();
    // The backup holds what the relay held before the last write.
    SubcommandRun backup = call([&] {
        return cli::run_diff(env, common, cli::DiffOptions{{"BEFORE.AJS", "HIGH.AJS"}, {}, "text"});
    });
    EXPECT_EQ(backup.status, 0) << backup.out << backup.failure;
}

// With JSON the outcome is one object on standard output; the changes and the backup's name go to
// the error output.
TEST_F(CliWrite, WriteAsJsonGivesTheOutcomeOfEveryGroupAsOneObject) {
    settle();
    settings_with_pickup("HIGH.AJS", 20.5);
    common.access_word_file = "word";
    write_file(work / "word", "1234\n");
    cli::WriteOptions o = writing("HIGH.AJS");
    o.no_backup = false;
    o.format = "json";
    SubcommandRun r = call([&] { return cli::run_write(env, common, o); });
    ASSERT_EQ(r.status, 0) << r.failure << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["model"], "KVX1201A");
    EXPECT_EQ(j["status"], 0);
    ASSERT_EQ(j["groups"].size(), 1u);
    EXPECT_EQ(j["groups"][0]["group"], "P");
    EXPECT_EQ(j["groups"][0]["result"], "verified");
    std::string backup = j["backup"];
    EXPECT_EQ(backup.rfind("KVX1201A-1-COM1-", 0), 0u) << backup;
    EXPECT_TRUE(contains(r.err, "Backup of the relay's values: " + backup)) << r.err;
    EXPECT_TRUE(contains(r.err, "15.00 -> 20.50")) << r.err;
}

// A relay that stores another value than the one sent: the read-back names it, and the status says
// the write did not verify.
TEST_F(CliWrite, WriteTheRelayStoresOtherwiseIsNamedAndExitsOne) {
    settle(true, {"--no-drift", "--store-off", "0"});
    settings_with_pickup("HIGH.AJS", 20.5);
    common.access_word_file = "word";
    write_file(work / "word", "1234\n");
    SubcommandRun r = call([&] { return cli::run_write(env, common, writing("HIGH.AJS")); });
    EXPECT_EQ(r.status, 1) << r.failure;
    EXPECT_TRUE(contains(r.out, "The relay holds other values than sent: 1")) << r.out;
    EXPECT_TRUE(contains(r.out, "Phase pickup (A)              15.00 / 20.50 / 21.00")) << r.out;
}

}  // namespace
