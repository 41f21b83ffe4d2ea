// telvara-cli against the relay simulator where a relay's settings are at stake: nothing wrong or
// unchosen reaches the relay, nothing incomplete passes for a backup, a backup replaces no file,
// files of some groups work everywhere, and Ctrl+C says what stands on the relay.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_fixture.h"
#include "support/cli_run.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/text_checks.h"

using namespace testing_support;

namespace {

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

// --- Values outside their rules, and values not known --------------------------------------------

// Puts a 16-bit value at `offset` of the protection group's block of a settings file.
void put_word(std::string& ajs, size_t offset, uint16_t value) {
    const size_t p = 48 + 48;  // the header, then G
    ajs[p + offset] = char(value & 0xFF);
    ajs[p + offset + 1] = char(value >> 8);
}

struct BadValue {
    const char* kind;
    size_t offset;            // in the protection group's block
    uint16_t stored;          // what a settings file holds there
    size_t item;              // the item, P.<item>
    nlohmann::json imported;  // the value a JSON file gives it (null: none given)
    std::string says;         // how the write names it
    std::string import_says;
};

TEST_F(CliTrust, EveryKindOfBadValueIsRefusedBeforeAnythingIsSentAndNamed) {
    start();
    ASSERT_EQ(cli({"read", "--out", "GOOD.AJS"}).status, 0);
    std::string good = read_file(work / "GOOD.AJS");
    nlohmann::json json = nlohmann::json::parse(cli({"show", "GOOD.AJS", "--format", "json"}).output);
    const BadValue cases[] = {
        {"below its range", 4, 0, 1, 0, "P.1 Ground pickup (x0.1 A): 0 (0x0000) below its rule 2 / 60",
         "P.1 Ground pickup (x0.1 A): Out of range"},
        {"above its range", 6, 60000, 2, 60000, "P.2 Instantaneous delay (ms): 60000 (0xEA60) above its rule 10 / 500",
         "P.2 Instantaneous delay (ms): Out of range"},
        {"an option code in no table", 36, 5, 15, "Sideways", "P.15 Phase curve: 0x0005 not one of its options",
         "P.15 Phase curve: Not one of the allowed values"},
        {"a bit outside its mask", 16, 0x0100, 5, "Bit 8", "P.5 Instantaneous element: 0x0100 not one of its options",
         "P.5 Instantaneous element: Not one of the allowed values"},
        {"no value at all", 0, 0, 16, nullptr, "", "P.16 Ground curve: no value given"},
    };
    std::string all = good;
    for (const BadValue& c : cases) {
        SCOPED_TRACE(c.kind);
        size_t frames = sim->received().size();
        // A settings file holding it: refused by the write before the line is opened.
        if (!c.says.empty()) {
            std::string ajs = good;
            put_word(ajs, c.offset, c.stored);
            put_word(all, c.offset, c.stored);
            write_file(work / "BAD.AJS", ajs);
            CliRun w = cli({"write", "--in", "BAD.AJS", "--yes"}, "", WORD);
            EXPECT_EQ(w.status, 5) << w.output;
            EXPECT_TRUE(contains(w.output, "Nothing sent: these values are outside their rules\n  " + c.says))
                << w.output;
            // show and diff give it as the file holds it, never as a converted number.
            CliRun show = cli({"show", "BAD.AJS"});
            EXPECT_TRUE(contains(show.output, c.says.substr(c.says.find(": ") + 2))) << show.output;
            CliRun diff = cli({"diff", "GOOD.AJS", "BAD.AJS"});
            EXPECT_EQ(diff.status, 1) << diff.output;
            EXPECT_TRUE(contains(diff.output, " -> " + c.says.substr(c.says.find(": ") + 2))) << diff.output;
            EXPECT_FALSE(contains(show.output + diff.output, "-5536")) << show.output << diff.output;
        }
        // The same value given to import: refused, and so never written.
        nlohmann::json bad = json;
        if (c.imported.is_null())
            bad["groups"]["P"].erase(c.item);
        else
            bad["groups"]["P"][c.item]["value"] = c.imported;
        write_file(work / "bad.json", bad.dump());
        CliRun import = cli({"import", "bad.json", "--out", "IMPORTED.AJS"});
        EXPECT_EQ(import.status, 5) << import.output;
        EXPECT_TRUE(contains(import.output, c.import_says)) << import.output;
        EXPECT_NE(access((work / "IMPORTED.AJS").c_str(), F_OK), 0);
        EXPECT_EQ(sim->received().size(), frames);  // nothing went on the line
    }
    // Every bad value of one file is named, each once.
    write_file(work / "ALL.AJS", all);
    CliRun w = cli({"write", "--in", "ALL.AJS", "--yes"}, "", WORD);
    EXPECT_EQ(w.status, 5) << w.output;
    size_t named = 0;
    for (size_t at = 0; (at = w.output.find("\n  P.", at)) != std::string::npos; ++at) ++named;
    EXPECT_EQ(named, 4u) << w.output;
    for (const BadValue& c : cases) {
        if (c.says.empty()) continue;
        EXPECT_TRUE(contains(w.output, "\n  " + c.says)) << w.output;
    }
    EXPECT_EQ(writes_received(), 0u);
}

// A relay whose reply leaves out items asked for: values not known, so no backup and no write.
TEST_F(CliTrust, AShortReplyGivesNoFileAndNoWrite) {
    start();
    ASSERT_EQ(cli({"read", "--out", "GOOD.AJS"}).status, 0);
    std::string changed = file_with_pickup(20.5);
    sim.reset();
    // Each run's third request is its read of P: the relay answers it with the first item only.
    start({"--no-drift", "--fault", "few-items=1@3,6,9,12"});
    const std::string left_out =
        "Protection settings (P): the relay's reply left out P.1 Ground pickup (x0.1 A), P.2 Instantaneous delay (ms)";

    CliRun read = cli({"read", "--out", "SHORT.AJS"});
    EXPECT_EQ(read.status, 6) << read.output;
    EXPECT_TRUE(contains(read.output, "Not a complete read: no file was written\n  " + left_out)) << read.output;
    EXPECT_TRUE(contains(read.output, "P.16 Ground curve")) << read.output;
    EXPECT_NE(access((work / "SHORT.AJS").c_str(), F_OK), 0);

    CliRun write = cli({"write", "--in", changed, "--yes"}, "", WORD);
    EXPECT_EQ(write.status, 6) << write.output;
    EXPECT_TRUE(contains(write.output, "Not a complete read: nothing was written to the relay\n  " + left_out))
        << write.output;
    EXPECT_TRUE(files_named(work.path(), "KVX1201A-").empty()) << write.output;  // no backup
    for (const std::string& r : requests()) EXPECT_EQ(r, "AL");                  // no access code, no write

    // show of the relay gives what it left out as unknown, never as a zero.
    CliRun show = cli({"show", "--format", "json"});
    EXPECT_EQ(show.status, 6) << show.output;
    nlohmann::json shown = nlohmann::json::parse(show.output.substr(0, show.output.rfind("}") + 1));
    EXPECT_EQ(shown["groups"]["P"][0]["value"], 15.0);
    EXPECT_TRUE(shown["groups"]["P"][1]["value"].is_null());
    EXPECT_EQ(shown["groups"]["P"][1]["text"], "unknown");
    EXPECT_EQ(shown["groups"]["P"][1]["fault"], "unknown");

    mkdir((work / "bk").c_str(), 0755);
    write_file(work / "fleet.csv", "name,port,speed,relay\nfeeder,1,9600,1\n");
    CliRun fleet = cli({"fleet", "backup", "--inventory", "fleet.csv", "--into", "bk"});
    EXPECT_EQ(fleet.status, 6) << fleet.output;
    EXPECT_TRUE(contains(fleet.output, "feeder: failed: Not a complete read: no file was written")) << fleet.output;
    EXPECT_NE(access((work / "bk/feeder.AJS").c_str(), F_OK), 0);
    EXPECT_NE(access((work / "bk/feeder.txt").c_str(), F_OK), 0);
    nlohmann::json summary = nlohmann::json::parse(read_file(work / "bk/fleet.json"));
    EXPECT_EQ(summary["relays"][0]["result"], "failed");
    EXPECT_TRUE(contains(summary["relays"][0]["reason"], left_out)) << summary.dump();
}

// A relay whose every reply is short, its identification's too: the run says the reply left
// values out, never that the journal could not be written (a result of its own).
TEST_F(CliTrust, AShortIdentificationIsAShortReadNotAJournalFault) {
    start({"--no-drift", "--fault", "few-items=1"});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"read", "--out", "SHORT.AJS"}, std::vector<std::string>{"identify"}}) {
        CliRun run = cli(args);
        EXPECT_EQ(run.status, 6) << run.output;
        EXPECT_TRUE(contains(run.output, "left out")) << run.output;
        EXPECT_FALSE(contains(run.output, "journal")) << run.output;
    }
    EXPECT_NE(access((work / "SHORT.AJS").c_str(), F_OK), 0);
}

// A 300 bit/s relay: runs stopped by Ctrl+C while its replies are on the way leave them on the
// line, and the next run neither takes them for answers nor fails on them.
TEST_F(CliTrust, RunsInterruptedOnASlowLineLeaveTheNextRunWhole) {
    start();
    ASSERT_EQ(cli({"read", "--out", "GOOD.AJS"}).status, 0);
    std::string changed = file_with_pickup(20.5);
    sim.reset();
    start({"--no-drift", "--baud", "300"});
    // Ctrl+C once the relay has received a write's `n`th frame, while it answers.
    auto interrupted_write = [&](size_t n) {
        size_t base = sim->received().size();
        CliStart w =
            start_cli(work.path(), common({"write", "--in", changed, "--yes", "--no-backup", "--force"}), WORD);
        EXPECT_TRUE(received(base + n, 60));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        kill(w.pid, SIGINT);
        CliRun r = finish_cli(w, 60);
        EXPECT_EQ(r.status, 130) << r.output;
        EXPECT_TRUE(contains(r.output, "Interrupted")) << r.output;
        EXPECT_FALSE(contains(r.output, "time-out")) << r.output;
    };
    interrupted_write(2);  // the read of G: its answer on the way
    interrupted_write(5);  // the write of G
    interrupted_write(6);  // its read-back
    CliRun read = cli({"read", "--out", "AFTER.AJS", "--trace", "after.trace"});
    ASSERT_EQ(read.status, 0) << read.output;
    // The relay holds what the interrupted writes may have put there: the file is what it holds.
    std::string after = read_file(work / "AFTER.AJS");
    EXPECT_TRUE(after == read_file(work / "GOOD.AJS") || after == read_file(work / changed));
    std::string trace = read_file(work / "after.trace");
    size_t tx = 0, rx = 0;
    for (size_t at = 0; (at = trace.find(" TX ", at)) != std::string::npos; ++at) ++tx;
    for (size_t at = 0; (at = trace.find(" RX ", at)) != std::string::npos; ++at) ++rx;
    EXPECT_EQ(tx, 3u) << trace;  // the identification, G and P, each asked once
    EXPECT_EQ(rx, 3u) << trace;
    EXPECT_FALSE(contains(trace, "RETRY")) << trace;
    EXPECT_FALSE(contains(trace, "TIMEOUT")) << trace;

    // Ctrl+C in a read while the relay's answer of P is on the way, then a read that is whole.
    size_t base = sim->received().size();
    CliStart r = start_cli(work.path(), common({"read", "--out", "CUT.AJS"}));
    ASSERT_TRUE(received(base + 3, 60));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(r.pid, SIGINT);
    CliRun cut = finish_cli(r, 60);
    EXPECT_EQ(cut.status, 130) << cut.output;
    EXPECT_TRUE(contains(cut.output, "Interrupted: no file was written")) << cut.output;
    EXPECT_NE(access((work / "CUT.AJS").c_str(), F_OK), 0);
    CliRun whole = cli({"read", "--out", "WHOLE.AJS"});
    EXPECT_EQ(whole.status, 0) << whole.output;
    EXPECT_EQ(read_file(work / "WHOLE.AJS"), after);
}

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
    EXPECT_TRUE(contains(w.output, "Not in the file, left as the relay holds them: Protection settings (P)"))
        << w.output;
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

    // A model name as a file holds it, with bytes that are no text, still gives JSON.
    std::string odd = read_file(work / "FULL.AJS");
    odd[15 + 8] = char(0xFF);
    write_file(work / "ODD.AJS", odd);
    CliRun odd_json = cli({"show", "ODD.AJS", "--format", "json"});
    EXPECT_EQ(odd_json.status, 0) << odd_json.output;
    EXPECT_FALSE(nlohmann::json::parse(odd_json.output, nullptr, false).is_discarded()) << odd_json.output;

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
        {4,
         5,
         {"General settings (G): sent, not confirmed and not verified: read the relay to see what it holds",
          "Protection settings (P): Not written"},
         1},  // in the write of G
        {7,
         9,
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
        CliStart w =
            start_cli(work.path(), common({"write", "--in", "SAME.AJS", "--yes", "--no-backup", "--force"}), WORD);
        ASSERT_TRUE(received(c.frames));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kill(w.pid, SIGINT);
        CliRun r = finish_cli(w);
        EXPECT_EQ(r.status, 130) << r.output;
        for (const std::string& line : c.says) EXPECT_TRUE(contains(r.output, line)) << r.output;
        EXPECT_FALSE(contains(r.output, "time-out")) << r.output;
        EXPECT_EQ(writes_received(), c.writes);
        EXPECT_EQ(sim->received().size(), c.frames);  // nothing after the interrupt
        if (c.writes == 1) {
            // The journal says the write of G was interrupted, not that the line failed or
            // that the relay left its read-back unanswered.
            std::string journal = cli({"journal"}).output;
            std::string last = journal.substr(journal.rfind("\n#") + 1);
            EXPECT_TRUE(contains(last, "General settings (G): not verified - Interrupted; ")) << last;
            EXPECT_FALSE(contains(last, "Communication failure")) << last;
            EXPECT_FALSE(contains(last, "did not answer")) << last;
        }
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
