// telvara-cli against the relay simulator where a relay's settings are at stake: nothing wrong or
// unchosen reaches the relay, nothing incomplete passes for a backup, a backup replaces no file,
// files of some groups work everywhere, and Ctrl+C says what stands on the relay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_fixture.h"
#include "support/cli_run.h"
#include "support/paths.h"
#include "support/sim_process.h"

using namespace testing_support;

namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

const std::vector<std::string> WORD = {"TELVARA_ACCESS_WORD=1234"};

// The files of a directory whose names begin with `prefix`.
std::vector<std::string> files_named(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0) out.push_back(e->d_name);
    if (d) closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

struct CliTrust : CliFixture {
    // The requests ('A' and the subcode, or 'O' and the command) the relay received, in order.
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        for (const SimLogLine& l : sim->received())
            if (l.bytes.size() > 7) out.push_back(std::string(1, char(l.bytes[5])) + char(l.bytes[6]));
        return out;
    }
    // Waits until the relay has received `n` requests.
    bool received(size_t n, double seconds = 30) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (sim->received().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // A settings file of the relay's values with `change` made to their JSON, imported.
    std::string file_with(const std::string& name, const std::function<void(nlohmann::json&)>& change) {
        CliRun read = cli({"show", "--format", "json"});
        EXPECT_EQ(read.status, 0) << read.output;
        nlohmann::json doc = nlohmann::json::parse(read.output);
        change(doc);
        write_file(work / (name + ".json"), doc.dump());
        CliRun import = cli({"import", name + ".json", "--out", name});
        EXPECT_EQ(import.status, 0) << import.output;
        return name;
    }
};

// --- Backups ------------------------------------------------------------------------------------

TEST_F(CliTrust, ABackupNeverReplacesAFile) {
    start();
    std::string file = file_with_pickup(20.5);
    write_file(work / "KEEP.AJS", "an earlier backup");
    std::string in_before = read_file(work / file);
    size_t frames_before = sim->received().size();
    struct Case {
        std::string backup;
        std::string says;
    } cases[] = {
        {"KEEP.AJS", "KEEP.AJS: a backup never replaces a file, and this one exists"},
        {file, file + ": this is the file to write: a backup never replaces a file"},
        {"./" + file, "this is the file to write"},
    };
    for (const Case& c : cases) {
        CliRun r = cli({"write", "--in", file, "--yes", "--backup", c.backup}, "", WORD);
        EXPECT_EQ(r.status, 5) << r.output;
        EXPECT_TRUE(contains(r.output, c.says)) << r.output;
    }
    // Refused before anything went on the line, and both files as they were.
    EXPECT_EQ(sim->received().size(), frames_before);
    EXPECT_EQ(read_file(work / "KEEP.AJS"), "an earlier backup");
    EXPECT_EQ(read_file(work / file), in_before);

    // The default name is taken: the backup gets a name of its own beside it. Every name of the
    // next minute is taken here, so that the write's second is among them whenever it runs.
    std::string prefix = "KVX1201A-1-COM1-";
    std::time_t now = std::time(nullptr);
    std::vector<std::string> taken;
    for (std::time_t t = now - 1; t < now + 60; ++t) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
        taken.push_back(prefix + stamp + ".AJS");
        write_file(work / taken.back(), "taken");
    }
    CliRun w = cli({"write", "--in", file, "--yes"}, "", WORD);
    ASSERT_EQ(w.status, 0) << w.output;
    for (const std::string& t : taken) EXPECT_EQ(read_file(work / t), "taken") << t;
    std::vector<std::string> all = files_named(work.path(), prefix);
    ASSERT_EQ(all.size(), taken.size() + 1);
    std::string made;
    for (const std::string& name : all)
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) made = name;
    EXPECT_TRUE(contains(made, "Z-2.AJS")) << made;
    EXPECT_TRUE(contains(w.output, "Backup of the relay's values: " + made)) << w.output;
    CliRun show = cli({"show", made, "--format", "json"});
    EXPECT_EQ(nlohmann::json::parse(show.output)["groups"]["P"][0]["value"], 15.0);
}

// Two relays numbered 1 on two lines, written at the same moment: two backups, each of its line.
TEST_F(CliTrust, BackupsOfOneRelayNumberOnTwoLinesAtOnceAreTwoFiles) {
    start();
    SimProcess second(suite.suite() + "/COM2", {"--no-drift"});
    ASSERT_TRUE(second.running());
    std::string file = file_with_pickup(20.5);
    CliStart one = start_cli(work.path(), common({"write", "--in", file, "--yes"}), WORD);
    CliStart two = start_cli(work.path(), common({"--port", "2", "write", "--in", file, "--yes"}), WORD);
    CliRun r1 = finish_cli(one), r2 = finish_cli(two);
    EXPECT_EQ(r1.status, 0) << r1.output;
    EXPECT_EQ(r2.status, 0) << r2.output;
    std::vector<std::string> com1 = files_named(work.path(), "KVX1201A-1-COM1-");
    std::vector<std::string> com2 = files_named(work.path(), "KVX1201A-1-COM2-");
    ASSERT_EQ(com1.size(), 1u) << r1.output;
    ASSERT_EQ(com2.size(), 1u) << r2.output;
    EXPECT_TRUE(contains(r1.output, com1[0])) << r1.output;
    EXPECT_TRUE(contains(r2.output, com2[0])) << r2.output;
}

// --- Nothing to change ---------------------------------------------------------------------------

TEST_F(CliTrust, AWriteWithNothingToChangeSendsNothingUnlessForced) {
    start();
    ASSERT_EQ(cli({"read", "--out", "SAME.AJS"}).status, 0);
    size_t before = requests().size();
    CliRun r = cli({"write", "--in", "SAME.AJS", "--no-backup"}, "", WORD);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "not sent: nothing to change (--force writes it anyway)")) << r.output;
    EXPECT_TRUE(contains(r.output, "Nothing sent: the relay already holds these values")) << r.output;
    EXPECT_FALSE(contains(r.output, "Write these values to the relay?")) << r.output;  // nothing to ask
    // The identification and the reads of what the relay holds, and nothing else: no access code,
    // no write.
    std::vector<std::string> sent = requests();
    ASSERT_EQ(sent.size(), before + 3);
    for (size_t i = before; i < sent.size(); ++i) EXPECT_EQ(sent[i], "AL");

    // One group changed: only that one goes out.
    std::string file = file_with_pickup(20.5);
    before = requests().size();
    CliRun one = cli({"write", "--in", file, "--yes", "--no-backup"}, "", WORD);
    EXPECT_EQ(one.status, 0) << one.output;
    EXPECT_TRUE(contains(one.output, "Protection settings (P): Written and verified: 17 values")) << one.output;
    EXPECT_FALSE(contains(one.output, "General settings (G): Written")) << one.output;
    EXPECT_EQ(writes_received(), 1u);

    CliRun forced = cli({"write", "--in", file, "--yes", "--no-backup", "--force"}, "", WORD);
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_TRUE(contains(forced.output, "General settings (G): Written and verified: 1 value")) << forced.output;
    EXPECT_TRUE(contains(forced.output, "Protection settings (P): Written and verified: 17 values")) << forced.output;
    EXPECT_EQ(writes_received(), 3u);
}

// --- Files of some groups ------------------------------------------------------------------------

TEST_F(CliTrust, AFileOfSomeGroupsIsShownComparedWrittenAndChecked) {
    start();
    CliRun read = cli({"read", "--group", "G", "--out", "G.AJS"});
    ASSERT_EQ(read.status, 0) << read.output;
    ASSERT_EQ(read_file(work / "G.AJS").size(), 48u + 48u);
    ASSERT_EQ(cli({"read", "--out", "FULL.AJS"}).status, 0);

    CliRun text = cli({"show", "G.AJS"});
    EXPECT_EQ(text.status, 0) << text.output;
    EXPECT_TRUE(contains(text.output, "System frequency")) << text.output;
    EXPECT_TRUE(contains(text.output, "Not in the file: Protection settings (P)")) << text.output;
    EXPECT_FALSE(contains(text.output, "Phase pickup")) << text.output;
    nlohmann::json json = nlohmann::json::parse(cli({"show", "G.AJS", "--format", "json"}).output);
    EXPECT_EQ(json["missing_groups"], nlohmann::json::array({"P"}));
    EXPECT_FALSE(json["groups"].contains("P"));
    EXPECT_EQ(nlohmann::json::parse(cli({"show", "FULL.AJS", "--format", "json"}).output)["missing_groups"],
              nlohmann::json::array());

    // Compared for the groups both hold, the others named.
    CliRun files = cli({"diff", "FULL.AJS", "G.AJS"});
    EXPECT_EQ(files.status, 0) << files.output;
    EXPECT_TRUE(contains(files.output, "Not compared, not in G.AJS: Protection settings (P)")) << files.output;
    size_t before = requests().size();
    CliRun relay = cli({"diff", "G.AJS"});
    EXPECT_EQ(relay.status, 0) << relay.output;
    EXPECT_TRUE(contains(relay.output, "Equal")) << relay.output;
    EXPECT_EQ(requests().size(), before + 2);  // the identification and G: P is not read

    // JSON of G alone imports as a file of G, which writes G and leaves P as the relay holds it.
    nlohmann::json g_only = json;
    g_only["groups"]["G"][0]["value"] = "60 Hz";
    write_file(work / "g60.json", g_only.dump());
    CliRun import = cli({"import", "g60.json", "--out", "G60.AJS"});
    ASSERT_EQ(import.status, 0) << import.output;
    EXPECT_EQ(read_file(work / "G60.AJS").size(), 96u);
    CliRun w = cli({"write", "--in", "G60.AJS", "--yes", "--no-backup"}, "", WORD);
    EXPECT_EQ(w.status, 0) << w.output;
    EXPECT_TRUE(contains(w.output, "Not in the file, left as the relay holds them: Protection settings (P)")) << w.output;
    EXPECT_TRUE(contains(w.output, "General settings (G): Written and verified: 1 value")) << w.output;
    EXPECT_EQ(writes_received(), 1u);
    CliRun drifted = cli({"diff", "FULL.AJS"});
    EXPECT_EQ(drifted.status, 1) << drifted.output;
    EXPECT_TRUE(contains(drifted.output, "G.0 System frequency: 50 Hz -> 60 Hz")) << drifted.output;

    // A fleet's nightly check against a baseline of G.
    mkdir((work / "bk").c_str(), 0755);
    write_file(work / "bk/feeder.AJS", read_file(work / "G60.AJS"));
    write_file(work / "fleet.csv", "name,port,speed,relay\nfeeder,1,9600,1\n");
    CliRun check = cli({"fleet", "check", "--inventory", "fleet.csv", "--baseline", "bk", "--json", "check.json"});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_TRUE(contains(check.output, "feeder: same (not in the baseline: P)")) << check.output;
    nlohmann::json result = nlohmann::json::parse(read_file(work / "check.json"))["relays"][0];
    EXPECT_EQ(result["not_in_baseline"], nlohmann::json::array({"P"})) << result.dump();

    // A file that ends inside a group is no file of some groups.
    write_file(work / "CUT.AJS", read_file(work / "FULL.AJS").substr(0, 120));
    CliRun cut = cli({"show", "CUT.AJS"});
    EXPECT_EQ(cut.status, 5) << cut.output;
    EXPECT_TRUE(contains(cut.output, "the file ends inside a group: Protection settings (P)")) << cut.output;
    write_file(work / "HEAD.AJS", read_file(work / "FULL.AJS").substr(0, 48));
    CliRun head = cli({"write", "--in", "HEAD.AJS", "--yes"}, "", WORD);
    EXPECT_EQ(head.status, 5) << head.output;
    EXPECT_TRUE(contains(head.output, "the file holds no settings group")) << head.output;
}

// --- Ctrl+C --------------------------------------------------------------------------------------

// Ctrl+C at a moment of a paced write: the relay is silent to its `silent`th request (the
// access code's broadcast, which has no answer, is not counted), and the interrupt comes while the
// write waits for it, once the relay has received `frames` frames.
struct Interrupted {
    int silent;
    size_t frames;
    std::vector<std::string> says;
    size_t writes;  // write frames the relay received
};

TEST_F(CliTrust, CtrlCInAWriteSaysWhatStandsOnTheRelay) {
    // The frames of a forced write of both groups: the identification, the reads of G and P, the
    // access code, the write of G, its read-back, the access code, the write of P, its read-back.
    const Interrupted cases[] = {
        {3, 3, {"Interrupted: nothing was written to the relay"}, 0},  // before the first frame
        {4, 5,
         {"General settings (G): sent, not confirmed and not verified: read the relay to see what it holds",
          "Protection settings (P): Not written"},
         1},  // in the write of G
        {7, 9,
         {"General settings (G): Written and verified: 1 value",
          "Protection settings (P): written, not verified: read the relay to see what it holds"},
         2},  // in the read-back of P
    };
    start();
    ASSERT_EQ(cli({"read", "--out", "SAME.AJS"}).status, 0);
    for (const Interrupted& c : cases) {
        SCOPED_TRACE(c.silent);
        sim.reset();
        start({"--no-drift", "--baud", "1200", "--fault", "silence@" + std::to_string(c.silent)});
        CliStart w = start_cli(work.path(), common({"write", "--in", "SAME.AJS", "--yes", "--no-backup", "--force"}), WORD);
        ASSERT_TRUE(received(c.frames));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(w.pid, SIGINT);
        CliRun r = finish_cli(w);
        EXPECT_EQ(r.status, 130) << r.output;
        for (const std::string& line : c.says) EXPECT_TRUE(contains(r.output, line)) << r.output;
        EXPECT_FALSE(contains(r.output, "time-out")) << r.output;
        EXPECT_EQ(writes_received(), c.writes);
        EXPECT_EQ(sim->received().size(), c.frames);  // nothing after the interrupt
    }
}

// Ctrl+C in a read while the relay is silent: an interrupt, not a time-out, and no file; the next
// read on the same line is whole.
TEST_F(CliTrust, CtrlCInAReadIsAnInterruptAndTheNextReadSucceeds) {
    start({"--no-drift", "--baud", "1200", "--fault", "silence@3"});
    CliStart r = start_cli(work.path(), common({"read", "--out", "R.AJS"}));
    ASSERT_TRUE(received(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(r.pid, SIGINT);
    CliRun stopped = finish_cli(r);
    EXPECT_EQ(stopped.status, 130) << stopped.output;
    EXPECT_TRUE(contains(stopped.output, "Interrupted: no file was written")) << stopped.output;
    EXPECT_FALSE(contains(stopped.output, "time-out")) << stopped.output;
    EXPECT_NE(access((work / "R.AJS").c_str(), F_OK), 0);
    CliRun again = cli({"read", "--out", "R.AJS"});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(read_file(work / "R.AJS").size(), 150u);
}

}  // namespace
