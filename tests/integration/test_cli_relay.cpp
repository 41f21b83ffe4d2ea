// telvara-cli run as a program on a pseudo-terminal against the relay simulator: what it reads,
// shows, imports, compares and writes, with the exit statuses scripts rely on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_fixture.h"
#include "support/cli_run.h"
#include "support/paths.h"
#include "support/ser2net.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/text_checks.h"

using namespace testing_support;

namespace {

// The identification is expected with its three blanks between "KVX 14" and the model, so the
// relay's text has to come through unaltered, while the model's name is looked for on a line of
// its own.
TEST_F(CliFixture, IdentifyGivesTheTextTheModelAndWhatItOffers) {
    start();
    CliRun r = cli({"identify"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "Identification: KVX 14   KVX1201A")) << r.output;
    EXPECT_TRUE(contains(r.output, "Model: KVX1201A")) << r.output;
    EXPECT_TRUE(contains(r.output, "Protection settings (P)")) << r.output;
}

// A trace that cannot be written stops the trace, not the work: the work's output stands, the
// trace's failure is told with its reason, and the status says a file could not be used.
TEST_F(CliFixture, ATraceThatCannotBeWrittenIsToldAndEndsWithTheFileStatus) {
    start();
    // /dev/full can be opened, but a write to it fails with ENOSPC. The failure therefore comes
    // while the trace is being written and not when its file is opened.
    CliRun r = cli({"--trace", "/dev/full", "identify"});
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_TRUE(contains(r.output, "Model: KVX1201A")) << r.output;
    EXPECT_TRUE(
        contains(r.output, "telvara-cli: The frame trace cannot be written: /dev/full: No space left on device"))
        << r.output;
}

// The file read from the relay is the reference. It is exported once as JSON and once as CSV, each
// export is imported again, and both results must equal the reference, so neither format may lose
// or round a value.
TEST_F(CliFixture, ReadShowAndImportGiveBackTheFileByteForByte) {
    start();
    CliRun read = cli({"read", "--out", "REL1.AJS"});
    ASSERT_EQ(read.status, 0) << read.output;
    std::string ajs = read_file(work / "REL1.AJS");
    // 150 bytes: a read of group G alone makes the first 48 + 48, and group P adds the last 54.
    ASSERT_EQ(ajs.size(), 48u + 48u + 54u);
    // The ninth byte is the NUL that ends the eight-character name. It is appended as a char
    // because a string made from a literal would stop at the NUL.
    EXPECT_EQ(ajs.substr(15, 9), std::string("KVX1201A") + '\0');

    CliRun text = cli({"show", "REL1.AJS"});
    EXPECT_EQ(text.status, 0);
    EXPECT_TRUE(contains(text.output, "Phase pickup")) << text.output;
    EXPECT_TRUE(contains(text.output, "15.00 A")) << text.output;
    EXPECT_TRUE(contains(text.output, "Definite time")) << text.output;

    CliRun json = cli({"show", "REL1.AJS", "--format", "json", "--out", "rel1.json"});
    ASSERT_EQ(json.status, 0) << json.output;
    nlohmann::json doc = nlohmann::json::parse(read_file(work / "rel1.json"));
    EXPECT_EQ(doc["model"], "KVX1201A");
    for (const char* key : {"relay", "source", "read_at"}) EXPECT_TRUE(doc.contains(key)) << key;
    // Asserted and not just expected, since the lines below index up to P[15], and indexing a
    // non-const JSON array past its end would fill it with nulls instead of failing.
    ASSERT_EQ(doc["groups"]["P"].size(), 17u);
    nlohmann::json pickup = doc["groups"]["P"][0];
    EXPECT_EQ(pickup["index"], 0);
    EXPECT_EQ(pickup["label"], "Phase pickup");
    EXPECT_EQ(pickup["unit"], "A");
    // The value is a JSON number and the text is the same value with its two decimals, so a script
    // can calculate with the one and show the other.
    EXPECT_EQ(pickup["value"], 15.0);
    EXPECT_EQ(pickup["text"], "15.00");
    EXPECT_EQ(doc["groups"]["P"][15]["value"], "Definite time");  // an option by its name
    EXPECT_EQ(doc["groups"]["G"][0]["value"], "50 Hz");

    CliRun csv = cli({"show", "REL1.AJS", "--format", "csv", "--out", "rel1.csv"});
    ASSERT_EQ(csv.status, 0) << csv.output;
    std::string rows = read_file(work / "rel1.csv");
    // 19 line ends: the heading, the one value of G and the 17 values of P.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1 + 1 + 17);
    // The row holds the number (15.0) beside the displayed text (15.00), and ends in "\r\n"
    // although the count above looks at "\n" alone.
    EXPECT_TRUE(contains(rows, "KVX1201A,,P,0,Phase pickup,A,15.0,15.00\r\n")) << rows;

    // Each import writes a file of its own, so a failure of one cannot be hidden by the other's
    // result. The JSON import is given no --format, the CSV import is.
    CliRun from_json = cli({"import", "rel1.json", "--out", "FROMJSON.AJS"});
    CliRun from_csv = cli({"import", "--format", "csv", "rel1.csv", "--out", "FROMCSV.AJS"});
    ASSERT_EQ(from_json.status, 0) << from_json.output;
    ASSERT_EQ(from_csv.status, 0) << from_csv.output;
    EXPECT_EQ(read_file(work / "FROMJSON.AJS"), ajs);
    EXPECT_EQ(read_file(work / "FROMCSV.AJS"), ajs);
}

// Starts from a good export of the relay's values and spoils four items, each in a different way.
// One run has to name all four, which shows that checking goes on after the first failure.
TEST_F(CliFixture, AnImportThatFailsOneCheckWritesNothingAndNamesEveryFailingItem) {
    start();
    // No settings file is named here, so the values come from the relay.
    CliRun json = cli({"show", "--format", "json", "--out", "rel1.json"});
    ASSERT_EQ(json.status, 0) << json.output;
    nlohmann::json doc = nlohmann::json::parse(read_file(work / "rel1.json"));
    doc["groups"]["P"][0]["value"] = 500.0;        // beyond the pickup's range
    doc["groups"]["P"][1]["value"] = 2.5;          // a whole-number item
    doc["groups"]["P"][15]["value"] = "Sideways";  // no such curve
    // Index 16 is the last of the 17, so taking it out leaves the items spoilt above at their
    // places.
    doc["groups"]["P"].erase(16);                  // a value missing
    write_file(work / "bad.json", doc.dump());
    CliRun r = cli({"import", "bad.json", "--out", "BAD.AJS"});
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_TRUE(contains(r.output, "P.0 Phase pickup (A): Out of range:")) << r.output;
    EXPECT_TRUE(contains(r.output, "P.1 Ground pickup (x0.1 A): Whole numbers only:")) << r.output;
    EXPECT_TRUE(contains(r.output, "P.15 Phase curve: Not one of the allowed values")) << r.output;
    EXPECT_TRUE(contains(r.output, "P.16 Ground curve: no value given")) << r.output;
    // The 13 items still in order must not reach a file on their own: BAD.AJS must not exist at
    // all.
    EXPECT_NE(access((work / "BAD.AJS").c_str(), F_OK), 0);
}

// The write runs without --yes, so it has to ask, and the "y" given as input answers it. The test
// then looks at the three places the values can be found: the output, the backup and the relay.
TEST_F(CliFixture, AWriteBacksUpShowsItsChangesAndVerifiesTheReadBack) {
    start();
    std::string file = file_with_pickup(20.5);
    CliRun r = cli({"write", "--in", file}, "y\n", {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "Phase pickup (A)              15.00 -> 20.50")) << r.output;
    EXPECT_TRUE(contains(r.output, "Write these values to the relay? (Y/N)")) << r.output;
    // One value differs, yet 17 are counted: the read-back covers the whole of group P and not
    // just the changed item.
    EXPECT_TRUE(contains(r.output, "Written and verified: 17 values")) << r.output;
    // The group the file does not change is not sent.
    EXPECT_TRUE(contains(r.output, "not sent: nothing to change")) << r.output;
    // The backup holds what the relay held before.
    std::string backup;
    // The backup's name holds the time it was made, which the test cannot know, so the directory
    // is searched for the part that is fixed: "KVX1201A-1-", 11 characters.
    DIR* d = opendir(work.path().c_str());
    while (dirent* e = readdir(d))
        if (std::strncmp(e->d_name, "KVX1201A-1-", 11) == 0) backup = e->d_name;
    closedir(d);
    ASSERT_FALSE(backup.empty()) << r.output;
    // Just the length is compared, since the time differs from run to run. The sample has 36
    // characters: 11 for model and relay, 5 for "COM1-", 16 for the time and 4 for ".AJS".
    EXPECT_EQ(backup.size(), std::string("KVX1201A-1-COM1-20261219T054341Z.AJS").size()) << backup;
    // The output is parsed as a whole, so a message printed beside the JSON would make the parse
    // throw and the test fail.
    CliRun show = cli({"show", backup, "--format", "json"});
    EXPECT_EQ(nlohmann::json::parse(show.output)["groups"]["P"][0]["value"], 15.0);
    // The relay holds the new value; the file and the relay are equal.
    CliRun same = cli({"diff", file});
    // diff answers by its status: 0 when nothing differs, 1 when something does.
    EXPECT_EQ(same.status, 0) << same.output;
}

// BEFORE.AJS keeps the pickup of 15.00 while the relay is then set to 30.00. The file stands left
// of the arrow and the relay right of it.
TEST_F(CliFixture, DiffOfAFileAndTheRelayNamesTheValueWrittenSince) {
    start();
    ASSERT_EQ(cli({"read", "--out", "BEFORE.AJS"}).status, 0);
    std::string file = file_with_pickup(30.0);
    CliRun w = cli({"write", "--in", file, "--yes", "--no-backup"}, "", {"TELVARA_ACCESS_WORD=1234"});
    ASSERT_EQ(w.status, 0) << w.output;
    CliRun r = cli({"diff", "BEFORE.AJS"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "P.0 Phase pickup (A): 15.00 -> 30.00")) << r.output;
    EXPECT_TRUE(contains(r.output, "Values that differ: 1")) << r.output;
    // P.0 is the one value that differs, so ignoring it must turn the status from 1 to 0.
    CliRun ignored = cli({"diff", "BEFORE.AJS", "--ignore", "P.0"});
    EXPECT_EQ(ignored.status, 0) << ignored.output;
    // With two files named, the files are compared with each other, and the status means the same
    // as against the relay.
    CliRun files = cli({"diff", "BEFORE.AJS", file});
    EXPECT_EQ(files.status, 1) << files.output;
}

// Every refusal is judged twice: by the status the program gives and by the simulator's count of
// writes, which must still be 0 after all six cases.
TEST_F(CliFixture, AWriteIsRefusedWithoutTheFullAccessWordOrATerminal) {
    start();
    std::string file = file_with_pickup(20.5);
    write_file(work / "word", "LEER\n");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool no_terminal;
        int status;
    } cases[] = {
        {{"write", "--in", file, "--yes"}, {}, false, 4},                                // no word at all
        {{"write", "--in", file, "--yes"}, {"TELVARA_ACCESS_WORD=LEER"}, false, 4},      // the read word
        {{"write", "--in", file, "--yes"}, {"TELVARA_ACCESS_WORD=123"}, false, 4},       // part of it
        {{"write", "--in", file, "--yes", "--access-word-file", "word"}, {}, false, 4},  // read word in a file
        {{"write", "--in", file}, {"TELVARA_ACCESS_WORD=1234"}, true, 4},                // nobody to ask
        {{"write", "--in", file}, {"TELVARA_ACCESS_WORD=1234"}, false, 4},               // answered no (EOF)
    };
    for (const Case& c : cases) {
        // The "n" is there for the last case, the one on a terminal without --yes. The first four
        // carry --yes and must fail on the word alone, and the fifth has no terminal to be asked
        // on.
        CliRun r = cli(c.args, c.no_terminal ? "" : "n\n", c.env, c.no_terminal);
        EXPECT_EQ(r.status, c.status) << r.output;
        // 1234 is the full access word. The last two cases hand it over, and it must not turn up
        // in what the program prints.
        EXPECT_FALSE(shows_secret(r.output, "1234")) << r.output;
    }
    EXPECT_EQ(writes_received(), 0u);
    // The full word from a file does write.
    write_file(work / "word", "1234\n");
    CliRun ok = cli({"write", "--in", file, "--yes", "--no-backup", "--access-word-file", "word"});
    EXPECT_EQ(ok.status, 0) << ok.output;
    // This also shows that the simulator's count does move when a write arrives, without which the
    // 0 above would prove nothing.
    EXPECT_GT(writes_received(), 0u);
}

// A relay whose model the database does not know is named as it names itself, not by the mask
// its identification is looked up with.
TEST_F(CliFixture, ARelayOfAnUnknownModelIsNamedInFull) {
    start({"--no-drift", "--model", "KVX9999Z"});
    CliRun r = cli({"identify"});
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_TRUE(contains(r.output, "KVX9999Z")) << r.output;
    // The mask puts stars in the fifth to seventh places: KVX9999Z becomes KVX9***Z.
    EXPECT_FALSE(contains(r.output, "KVX9***Z")) << r.output;
}

TEST_F(CliFixture, AWriteIsRefusedWhenTheFileIsOfAnotherModel) {
    start({"--no-drift", "--model", "KVX2110B"});
    // A file of the model KVX1201A, made offline from its values.
    TempDir other;
    // The simulator runs as a KVX2110B and cannot supply a KVX1201A file by a read, so the values
    // are put together as JSON and imported.
    nlohmann::json doc;
    doc["model"] = "KVX1201A";
    // The outer braces make an array holding one object. With one pair fewer, G would be the
    // object itself and not a list of items.
    doc["groups"]["G"] = {{{"index", 0}, {"value", "50 Hz"}}};
    doc["groups"]["P"] = nlohmann::json::array();
    double values[] = {15, 10, 20, 0.1, 10, 0, 40, 50, 30, 50, 30};
    // values has 11 entries, for the items 0 to 10; the test on i keeps 11 to 16 from reading past
    // it. Item 5 takes "Out of service" too, so its 0 is just a filler. Items 15 and 16 are curves
    // and are replaced after the loop.
    for (int i = 0; i < 17; ++i)
        doc["groups"]["P"].push_back(
            {{"index", i}, {"value", i < 11 && i != 5 ? nlohmann::json(values[i]) : nlohmann::json("Out of service")}});
    doc["groups"]["P"][15]["value"] = "Definite time";
    doc["groups"]["P"][16]["value"] = "Definite time";
    write_file(work / "kvx1.json", doc.dump());
    CliRun import = cli({"import", "kvx1.json", "--out", "KVX1.AJS"});
    ASSERT_EQ(import.status, 0) << import.output;
    // The full access word and --yes are both given, so the model is what is left to refuse the
    // write for.
    CliRun r = cli({"write", "--in", "KVX1.AJS", "--yes", "--no-backup"}, "", {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(r.status, 4) << r.output;
    EXPECT_TRUE(contains(r.output, "wrong relay model")) << r.output;
    EXPECT_EQ(writes_received(), 0u);
}

TEST_F(CliFixture, AWriteTheRelayStoresOtherwiseExitsOneAndNamesTheItem) {
    start({"--no-drift", "--store-off", "0"});
    std::string file = file_with_pickup(20.5);
    CliRun r = cli({"write", "--in", file, "--yes", "--no-backup"}, "", {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, "The relay holds other values than sent: 1")) << r.output;
    // The three values are the one held before, the one sent and the one read back: 15.00, 20.50
    // and 21.00. In a verified write the last two are equal.
    EXPECT_TRUE(contains(r.output, "Phase pickup (A)              15.00 / 20.50 / 21.00")) << r.output;
}

TEST_F(CliFixture, MonitorGivesOneJsonLinePerTurn) {
    // The simulator is started without --no-drift, so the checks below ask for labels, types and
    // states and for no measured number.
    start({});
    CliRun r = cli({"monitor", "--count", "20", "--interval", "0", "--format", "json"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::istringstream lines(r.output);
    std::string line;
    int n = 0;
    while (std::getline(lines, line)) {
        // A line that is not JSON makes the parse throw, so a stray message among the turns fails
        // the test. A "\r" left at the line's end is white space to the parser.
        nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_EQ(j["group"], "D");
        EXPECT_EQ(j["relay"], 1);
        std::string time = j["time"];
        // The sample gives the length alone, 24 characters, which holds the time to milliseconds.
        EXPECT_EQ(time.size(), std::string("2026-12-19T05:43:41.123Z").size()) << time;
        EXPECT_EQ(time.back(), 'Z');
        EXPECT_EQ(j["values"][3]["label"], "Phase A current");
        EXPECT_TRUE(j["values"][3]["value"].is_number());
        // Status bits by their names, as the group display shows them.
        EXPECT_EQ(j["values"][1]["value"]["Phase A"], "Pickup") << line;
        EXPECT_EQ(j["values"][1]["value"]["Phase B"], "Normal") << line;
        // The breaker's two items share the trip circuit's bit: it is named once, by the later
        // item, whose state the group display shows.
        EXPECT_FALSE(j["values"][8]["value"].contains("Trip circuit")) << line;
        EXPECT_TRUE(j["values"][8]["value"].contains("Breaker")) << line;
        EXPECT_TRUE(j["values"][9]["value"].contains("Trip circuit")) << line;
        ++n;
    }
    EXPECT_EQ(n, 20);
}

// The statuses tell kinds of failure apart: 5 for a file, 2 for the command line, 3 for a port or
// relay that cannot be reached, 4 for something the model does not offer.
TEST_F(CliFixture, FailuresHaveTheirOwnStatus) {
    start();
    EXPECT_EQ(cli({"show", "NOSUCH.AJS"}).status, 5);
    EXPECT_EQ(cli({"frobnicate"}).status, 2);
    EXPECT_EQ(cli({"read"}).status, 2);
    // /dev/null is no directory, so a path below it cannot be opened on any machine.
    EXPECT_EQ(cli({"identify", "--port", "/dev/null/none"}).status, 3);
    // A port that does not open says why in the language asked for, as the screens do.
    CliRun missing = run_cli(work.path(), {"--suite", suite.suite(), "--language", "E", "--relay", "1", "--port",
                                           work.path() + "/no-such-device", "identify"});
    EXPECT_EQ(missing.status, 3) << missing.output;
    EXPECT_TRUE(contains(missing.output, "El dispositivo no existe")) << missing.output;
    EXPECT_FALSE(contains(missing.output, "does not exist")) << missing.output;
    EXPECT_EQ(cli({"records"}).status, 4);  // this model offers no records
    // The simulator does not answer for relay 7, so this is the case of a port that opens and a
    // relay that stays silent.
    CliRun silent = run_cli(work.path(), {"--suite", suite.suite(), "--relay", "7", "identify"}, "", {}, true);
    EXPECT_EQ(silent.status, 3) << silent.output;
    // Neither a suite nor a relay is named: the help has to work without them.
    CliRun help = run_cli(work.path(), {"write", "--help"}, "", {}, true);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.output, "--no-backup")) << help.output;
}

// The frames of a trace or a simulator log with the tag, in order.
std::vector<std::vector<unsigned char>> frames_tagged(const std::string& path, const std::string& tag) {
    // A line is read as a time, a tag and then the bytes as pairs of hex digits. "T TX 01 4A"
    // gives {0x01, 0x4A}. The first word that is not two characters long, or does not begin with a
    // hex digit, ends the frame. A file that cannot be opened gives an empty list.
    std::vector<std::vector<unsigned char>> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, what, hex;
        words >> time >> what;
        if (what != tag) continue;
        std::vector<unsigned char> bytes;
        while (words >> hex && hex.size() == 2 && std::isxdigit(uint8_t(hex[0])))
            bytes.push_back(uint8_t(std::stoi(hex, nullptr, 16)));
        out.push_back(bytes);
    }
    return out;
}

TEST_F(CliFixture, TheTraceOfAReadHoldsTheSimulatorsFramesByteForByte) {
    start();
    CliRun r = cli({"read", "--out", "REL1.AJS", "--trace", "read.trace"});
    ASSERT_EQ(r.status, 0) << r.output;
    auto sent = frames_tagged(work / "read.trace", "TX"), received = frames_tagged(work / "read.trace", "RX");
    // The count is asserted first because two empty lists would be equal, and the comparisons
    // below would then pass without a frame.
    ASSERT_EQ(sent.size(), 3u);  // the identification, then "G" and "P"
    // What the program sends, the simulator receives, so TX is compared with RX and the other way
    // round. The simulator's log covers its whole run: a second command before this point would
    // add frames that the trace does not have.
    EXPECT_EQ(sent, frames_tagged(sim->log_path(), "RX"));
    EXPECT_EQ(received, frames_tagged(sim->log_path(), "TX"));
}

TEST_F(CliFixture, ThroughATcpDeviceServerItIdentifiesReadsAndWrites) {
    if (!Ser2net::installed()) GTEST_SKIP() << "ser2net is not installed (scripts/setup installs it)";
    start();
    Ser2net server(suite.suite() + "/COM1");
    ASSERT_TRUE(server.running()) << server.output();
    CliRun id = cli({"identify", "--port", server.spec()});
    EXPECT_EQ(id.status, 0) << id.output;
    EXPECT_TRUE(contains(id.output, "Model: KVX1201A")) << id.output;
    CliRun read = cli({"read", "--out", "TCP.AJS", "--port", server.spec()});
    ASSERT_EQ(read.status, 0) << read.output;
    // This read takes the serial device itself while the server is still running, so the same
    // relay is read by two ways and the files must be equal.
    CliRun local = cli({"read", "--out", "LOCAL.AJS"});
    EXPECT_EQ(read_file(work / "TCP.AJS"), read_file(work / "LOCAL.AJS"));
    std::string file = file_with_pickup(25.0);
    CliRun w =
        cli({"write", "--in", file, "--yes", "--no-backup", "--port", server.spec()}, "", {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(w.status, 0) << w.output;
    EXPECT_TRUE(contains(w.output, "Written and verified: 17 values")) << w.output;
    // Nothing is expected to listen on port 1 of the local machine, so the connection is refused
    // and counts as a port that does not open.
    CliRun none = cli({"identify", "--port", "tcp:127.0.0.1:1"});
    EXPECT_EQ(none.status, 3) << none.output;
}

// `monitor | head -1`: once its reader has gone, the monitor ends, with the line given back.
TEST_F(CliFixture, AMonitorWhoseReaderHasGoneEnds) {
    start({});
    // No --count is given, so the monitor has no last turn of its own and the loss of its reader
    // is what must end it.
    CliStart started = start_cli(work.path(), common({"monitor", "--interval", "50", "--format", "json"}));
    ASSERT_GT(started.pid, 0);
    std::string first;
    char c;
    // One byte is taken at a time so that reading stops right at the first line's end, as head -1
    // would have it. Each wait is limited to five seconds.
    pollfd p{started.fd, POLLIN, 0};
    while (poll(&p, 1, 5000) > 0 && read(started.fd, &c, 1) == 1 && c != '\n') first += c;
    // Parsing without exceptions gives a discarded value for bad text. An empty line, as after a
    // wait that ran out, is discarded too and fails here.
    EXPECT_FALSE(nlohmann::json::parse(first, nullptr, false).is_discarded()) << first;
    close(started.fd);
    int st = 0;
    pid_t ended = 0;
    // Up to 100 waits of 50 ms, five seconds in all. waitpid with WNOHANG gives 0 while the
    // monitor runs and its pid once it has ended, which stops the loop.
    for (int i = 0; i < 100 && ended == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = waitpid(started.pid, &st, WNOHANG);
    }
    if (ended == 0) {
        // A monitor still running is killed and reaped so that it does not outlive the test. ended
        // stays 0, so the check below still fails.
        kill(started.pid, SIGKILL);
        waitpid(started.pid, &st, 0);
    }
    EXPECT_EQ(ended, started.pid) << "telvara-cli went on writing to a closed pipe";
    // The port can be used again, so the monitor gave it back on its way out.
    EXPECT_EQ(cli({"identify"}).status, 0);
}

TEST_F(CliFixture, MonitorEndsOnSigintWithTheLineGivenBack) {
    start({});
    // The strings are made before the fork and must live until execv, since cargs holds pointers
    // into them.
    std::vector<std::string> argv = {binary("telvara-cli")};
    for (const std::string& a : common({"monitor", "--interval", "50"})) argv.push_back(a);
    int master = -1;
    // The child gets a pseudo-terminal as its controlling terminal, and the parent reads all it
    // prints from master.
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> cargs;
        for (const std::string& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        // Reached when execv fails. _exit leaves at once, without running the exit handlers or
        // flushing the buffers the child copied from the test program.
        _exit(127);
    }
    std::string output;
    char buf[4096];
    // One limit of 20 seconds from here serves both loops, the wait for the lines and the wait for
    // the end.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Three lines show that the monitor is well into its turns, so the signal meets it at work and
    // not while it starts.
    while (std::count(output.begin(), output.end(), '\n') < 3 && std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            ssize_t n = read(master, buf, sizeof buf);
            // On Linux, reading the master fails once the child's side is closed, so a monitor
            // that ends early leaves the loop here.
            if (n <= 0) break;
            output.append(buf, size_t(n));
        }
    }
    kill(pid, SIGINT);
    int st = 0;
    while (true) {
        pollfd p{master, POLLIN, 0};
        // Output is still read after the signal, and dropped, because a full terminal buffer would
        // block the monitor and keep it from ending. Its end is asked for when nothing more is
        // read.
        if (poll(&p, 1, 200) > 0 && read(master, buf, sizeof buf) > 0) continue;
        if (waitpid(pid, &st, WNOHANG) == pid) break;
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            break;
        }
    }
    close(master);
    // A monitor killed by SIGINT, or by the SIGKILL above, has not exited by itself and fails
    // here. It has to catch the signal and return 0.
    ASSERT_TRUE(WIFEXITED(st)) << output;
    EXPECT_EQ(WEXITSTATUS(st), 0) << output;
    EXPECT_GE(std::count(output.begin(), output.end(), '\n'), 3) << output;
    // The line is free again: the next run opens and locks it.
    EXPECT_EQ(cli({"identify"}).status, 0);
}

}  // namespace
