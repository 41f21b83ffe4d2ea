// telvara-cli fleet run as a program against eight simulated relays: four on pseudo-terminals of
// their own, two behind ser2net on the loopback interface, and two sharing one multi-drop line.
// Backups, checks against a baseline, faults of single relays, Ctrl+C and the monitor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/paths.h"
#include "support/ser2net.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/text_checks.h"

using namespace testing_support;

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The names of the eight relays: four on lines of their own, two behind ser2net, two on one line.
const std::vector<std::string> NAMES = {"pty1", "pty2", "pty3", "pty4", "net1", "net2", "drop1", "drop2"};

// The eight relays, each simulator started with the arguments given for its name (the two of the
// multi-drop line share the arguments of "drop1"), and the inventory of them in the work directory.
struct FleetFixture : ::testing::Test {
    // Members are destroyed in reverse order, so the ser2net servers go before the simulators
    // whose lines they serve, and both go before the work directory that holds those lines. Keep
    // this order when adding a member.
    TempSuite suite;
    TempDir work;
    std::map<std::string, std::unique_ptr<SimProcess>> sims;
    std::vector<std::unique_ptr<Ser2net>> servers;
    std::map<std::string, std::string> ports;  // name -> the port in the inventory

    void start(std::map<std::string, std::vector<std::string>> args = {}, const std::string& extra_rows = "") {
        suite.write_config(TempSuite::default_config());
        auto sim_args = [&](const std::string& name) {
            auto it = args.find(name);
            return it != args.end() ? it->second : std::vector<std::string>{"--no-drift"};
        };
        for (const std::string& name : NAMES) {
            if (name == "drop2") continue;
            std::vector<std::string> a = sim_args(name);
            if (name == "drop1") {
                a.push_back("--relay");
                a.push_back("1,2");
            }
            auto sim = std::make_unique<SimProcess>(work / ("line-" + name), a);
            ASSERT_TRUE(sim->running()) << name;
            sims[name] = std::move(sim);
            ports[name] = "line-" + name;
        }
        ports["drop2"] = ports["drop1"];
        if (!Ser2net::installed()) GTEST_SKIP() << "ser2net is not installed (scripts/setup installs it)";
        for (const char* name : {"net1", "net2"}) {
            auto server = std::make_unique<Ser2net>(work / ("line-" + std::string(name)), 9600);
            ASSERT_TRUE(server->running()) << server->output();
            ports[name] = server->spec();
            servers.push_back(std::move(server));
        }
        std::string csv = "name,port,speed,relay,groups,model\n";
        for (const std::string& name : NAMES)
            csv += name + "," + ports[name] + ",9600," + (name == "drop2" ? "2" : "1") + ",,KVX1201A\n";
        write_file(work / "inventory.csv", csv + extra_rows);
    }
    std::vector<std::string> common(std::vector<std::string> args) const {
        std::vector<std::string> out = {"--suite", suite.suite(), "--language", "I"};
        out.insert(out.end(), args.begin(), args.end());
        return out;
    }
    CliRun cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        return run_cli(work.path(), common(std::move(args)), "", env);
    }
    CliRun backup(const std::string& dir) {
        return cli({"fleet", "backup", "--inventory", "inventory.csv", "--into", dir});
    }
    nlohmann::json fleet_json(const std::string& dir) {
        return nlohmann::json::parse(read_file(work / (dir + "/fleet.json")));
    }
    // The result of each relay in a fleet.json, by name.
    static std::map<std::string, nlohmann::json> by_name(const nlohmann::json& doc) {
        std::map<std::string, nlohmann::json> out;
        for (const auto& r : doc["relays"]) out[r["name"]] = r;
        return out;
    }
};

// telvara-cli run in `dir` with at most `descriptors` open files (as `ulimit -n` gives it), its
// standard output and error together.
CliRun run_with_descriptors(const std::string& dir, const std::vector<std::string>& args, rlim_t descriptors) {
    int out[2];
    CliRun r;
    if (pipe(out) != 0) return r;
    std::vector<std::string> copy = {binary("telvara-cli")};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        rlimit limit{descriptors, descriptors};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || chdir(dir.c_str()) != 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) r.output.append(buf, size_t(n));
    close(out[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Sixty-four lines with 64 descriptors: more workers than the descriptors allow at once would
// fail relays that answer; the fleet works as many lines at once as it can, and the others after
// them. The same with --jobs 4; and with no descriptor for a worker at all, every relay is named
// with the reason.
TEST(FleetWorkers, SixtyFourLinesWithSixtyFourDescriptorsAreAllDone) {
    TempSuite suite;
    TempDir work;
    suite.write_config(TempSuite::default_config());
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::string csv = "name,port,speed,relay\n";
    for (int i = 1; i <= 64; ++i) {
        std::string link = work / ("line" + std::to_string(i));
        sims.push_back(std::make_unique<SimProcess>(link, std::vector<std::string>{"--no-drift"}));
        ASSERT_TRUE(sims.back()->running()) << i;
        csv += "relay" + std::to_string(i) + "," + link + ",9600,1\n";
    }
    write_file(work / "inventory.csv", csv);
    for (const std::vector<std::string>& jobs : {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "4"}}) {
        std::string into = jobs.empty() ? "bk" : "bk4";
        SCOPED_TRACE(into);
        std::vector<std::string> args = {"--suite", suite.suite(), "--language",    "I",      "fleet",
                                         "backup",  "--inventory", "inventory.csv", "--into", into};
        args.insert(args.end(), jobs.begin(), jobs.end());
        CliRun r = run_with_descriptors(work.path(), args, 64);
        EXPECT_EQ(r.status, 0) << r.output;
        nlohmann::json doc = nlohmann::json::parse(read_file(work / (into + "/fleet.json")), nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << r.output;
        ASSERT_EQ(doc["relays"].size(), 64u);
        for (const auto& relay : doc["relays"]) EXPECT_EQ(relay["result"], "done") << relay.dump();
    }
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' runtime tests memory through a pipe of its own before it trusts a virtual
    // call; with no descriptor left it reports every such call as a fault of the program. The
    // starved runs are for the plain build only.
    return;
#endif
    // With no descriptor left for even one worker's pipe, each line's relays fail with the reason.
    CliRun none = run_with_descriptors(work.path(),
                                       {"--suite", suite.suite(), "--language", "I", "fleet", "check", "--inventory",
                                        "inventory.csv", "--baseline", "bk"},
                                       6);
    EXPECT_EQ(none.status, 3) << none.output;
    for (int i = 1; i <= 64; ++i)
        EXPECT_NE(none.output.find("relay" + std::to_string(i) +
                                   ": failed: the line's worker could not start: " + std::strerror(EMFILE)),
                  std::string::npos)
            << none.output;
    // A monitor's relays are told as they fail, in its own lines.
    CliRun watch = run_with_descriptors(work.path(),
                                        {"--suite", suite.suite(), "--language", "I", "fleet", "monitor", "--count",
                                         "1", "--inventory", "inventory.csv"},
                                        6);
    EXPECT_EQ(watch.status, 3) << watch.output;
    std::string told = std::string("\"reason\":\"the line's worker could not start: ") + std::strerror(EMFILE) + "\"";
    size_t lines = 0;
    for (size_t at = watch.output.find(told); at != std::string::npos; at = watch.output.find(told, at + 1)) ++lines;
    EXPECT_EQ(lines, 64u) << watch.output;
}

TEST_F(FleetFixture, ABackupOfEightRelaysGivesTheirFilesAndAStableTextAndACheckFindsNothing) {
    start();
    CliRun r = cli({"fleet", "backup", "--inventory", "inventory.csv", "--into", "bk", "--json", "run.json"});
    ASSERT_EQ(r.status, 0) << r.output;
    // The directory's summary holds no time; the run's JSON has the times of the reads.
    nlohmann::json doc = fleet_json("bk");
    nlohmann::json timed = nlohmann::json::parse(read_file(work / "run.json"));
    EXPECT_EQ(doc["command"], "backup");
    EXPECT_FALSE(doc.contains("started_at"));
    EXPECT_EQ(timed["summary"]["done"], 8);
    EXPECT_EQ(timed["summary"]["status"], 0);
    EXPECT_EQ(doc["interrupted"], false);
    EXPECT_TRUE(doc["bad_rows"].empty());
    ASSERT_EQ(doc["relays"].size(), 8u);
    for (size_t i = 0; i < NAMES.size(); ++i) {
        const nlohmann::json& relay = doc["relays"][i];
        EXPECT_EQ(relay["name"], NAMES[i]);  // in the inventory's order
        EXPECT_EQ(relay["result"], "done") << relay.dump();
        EXPECT_EQ(relay["model"], "KVX1201A");
        EXPECT_EQ(relay["relay"], NAMES[i] == "drop2" ? 2 : 1);
        EXPECT_FALSE(relay.contains("read_at")) << relay.dump();
        EXPECT_EQ(std::string(timed["relays"][i]["read_at"]).back(), 'Z');
        EXPECT_GT(timed["relays"][i]["seconds"].get<double>(), 0.0);
        EXPECT_EQ(timed["relays"][i]["first"], true);
        EXPECT_TRUE(contains(r.output, NAMES[i] + ": done")) << r.output;
        std::string ajs = read_file(work / ("bk/" + NAMES[i] + ".AJS"));
        EXPECT_EQ(ajs.size(), 48u + 48u + 54u) << NAMES[i];
        EXPECT_TRUE(contains(read_file(work / ("bk/" + NAMES[i] + ".txt")), "Phase pickup")) << NAMES[i];
    }
    // The same values give the same files, byte for byte, the directory's summary too.
    ASSERT_EQ(backup("bk2").status, 0);
    for (const std::string& name : NAMES)
        for (const char* ext : {".txt", ".AJS"})
            EXPECT_EQ(read_file(work / ("bk/" + name + ext)), read_file(work / ("bk2/" + name + ext))) << name << ext;
    EXPECT_EQ(read_file(work / "bk/fleet.json"), read_file(work / "bk2/fleet.json"));

    CliRun check = cli({"fleet", "check", "--inventory", "inventory.csv", "--baseline", "bk", "--json", "check.json"});
    EXPECT_EQ(check.status, 0) << check.output;
    for (const std::string& name : NAMES) EXPECT_TRUE(contains(check.output, name + ": same")) << check.output;
    nlohmann::json checked = nlohmann::json::parse(read_file(work / "check.json"));
    ASSERT_EQ(checked["relays"].size(), 8u);
    for (const auto& relay : checked["relays"]) {
        EXPECT_EQ(relay["same"], true) << relay.dump();
        EXPECT_TRUE(relay["drift"].empty()) << relay.dump();
    }
}

TEST_F(FleetFixture, AValueWrittenToOneRelayIsTheOneDriftTheCheckNames) {
    start();
    ASSERT_EQ(backup("bk").status, 0);
    // The second relay of the multi-drop line gets a new phase pickup through telvara-cli write.
    CliRun json = cli({"show", "bk/drop2.AJS", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.output;
    nlohmann::json doc = nlohmann::json::parse(json.output);
    doc["groups"]["P"][0]["value"] = 20.5;
    write_file(work / "changed.json", doc.dump());
    ASSERT_EQ(cli({"import", "changed.json", "--out", "CHANGED.AJS"}).status, 0);
    CliRun w = cli({"--port", ports["drop2"], "--relay", "2", "write", "--in", "CHANGED.AJS", "--yes", "--no-backup"},
                   {"TELVARA_ACCESS_WORD=1234"});
    ASSERT_EQ(w.status, 0) << w.output;

    CliRun check = cli({"fleet", "check", "--inventory", "inventory.csv", "--baseline", "bk", "--json", "check.json"});
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_TRUE(contains(check.output, "drop2: drifted: 1")) << check.output;
    EXPECT_TRUE(contains(check.output, "P.0 Phase pickup (A): 15.00 -> 20.50")) << check.output;
    for (const std::string& name : NAMES)
        if (name != "drop2") {
            EXPECT_TRUE(contains(check.output, name + ": same")) << check.output;
        }
    auto relays = by_name(nlohmann::json::parse(read_file(work / "check.json")));
    ASSERT_EQ(relays.size(), 8u);
    for (const auto& [name, relay] : relays) {
        EXPECT_EQ(relay["result"], "done") << relay.dump();
        EXPECT_EQ(relay["same"], name != "drop2") << name;
    }
    const nlohmann::json& drift = relays["drop2"]["drift"];
    ASSERT_EQ(drift.size(), 1u) << drift.dump();
    EXPECT_EQ(drift[0]["item"], "P.0");
    EXPECT_EQ(drift[0]["label"], "Phase pickup");
    EXPECT_EQ(drift[0]["unit"], "A");
    EXPECT_EQ(drift[0]["baseline"], 15.0);
    EXPECT_EQ(drift[0]["now"], 20.5);
    EXPECT_EQ(drift[0]["baseline_text"], "15.00");
    EXPECT_EQ(drift[0]["now_text"], "20.50");

    // A backup into the baseline's directory names the relay that changed, and that item.
    CliRun again = cli({"fleet", "backup", "--inventory", "inventory.csv", "--into", "bk", "--json", "-"});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_TRUE(
        contains(again.output, "drop2: changed since the last backup: 1\n  P.0 Phase pickup (A): 15.00 -> 20.50"))
        << again.output;
    EXPECT_FALSE(contains(again.output, "drop1: changed")) << again.output;
}

TEST_F(FleetFixture, ASilentRelayAndOneOfAnotherModelFailWithTheirReasonsAndTheOthersAreDone) {
    // Two different failures are set up among good relays: pty2 never answers, and net1 answers as
    // another model than its row says. The added row for pty9 has an empty port and cannot be
    // tried at all.
    start({{"pty2", {"--no-drift", "--fault", "silence"}}, {"net1", {"--no-drift", "--model", "KVX2110B"}}},
          "pty9,,9600,1,,\n");
    CliRun r = backup("bk");
    EXPECT_EQ(r.status, 3) << r.output;
    nlohmann::json doc = fleet_json("bk");
    auto relays = by_name(doc);
    ASSERT_EQ(relays.size(), 8u);
    EXPECT_EQ(relays["pty2"]["result"], "failed");
    EXPECT_TRUE(contains(relays["pty2"]["reason"], "No reply from the relay")) << relays["pty2"].dump();
    EXPECT_EQ(relays["net1"]["result"], "failed");
    // The model reported for a mismatch is the one the relay gave, not the inventory's. The reason
    // below names both, the inventory's first.
    EXPECT_EQ(relays["net1"]["model"], "KVX2110B");
    EXPECT_TRUE(contains(relays["net1"]["reason"], "the model differs from the inventory's")) << relays["net1"].dump();
    EXPECT_TRUE(contains(relays["net1"]["reason"], "KVX1201A / KVX2110B")) << relays["net1"].dump();
    EXPECT_TRUE(contains(r.output, "pty2: failed: Relay status: No reply from the relay")) << r.output;
    EXPECT_TRUE(contains(r.output, "net1: failed: the model differs from the inventory's")) << r.output;
    // A relay that failed leaves no settings file, even net1, which did answer and identify
    // itself.
    EXPECT_FALSE(exists(work / "bk/pty2.AJS"));
    EXPECT_FALSE(exists(work / "bk/net1.AJS"));
    for (const std::string& name : NAMES) {
        if (name == "pty2" || name == "net1") continue;
        EXPECT_EQ(relays[name]["result"], "done") << name;
        EXPECT_TRUE(exists(work / ("bk/" + name + ".AJS"))) << name;
    }
    // The bad row, after the eight good ones and the heading, is line 10; the rest were done.
    ASSERT_EQ(doc["bad_rows"].size(), 1u);
    EXPECT_EQ(doc["bad_rows"][0]["line"], 10);
    EXPECT_EQ(doc["bad_rows"][0]["reason"], "no port");
    EXPECT_TRUE(contains(r.output, "inventory.csv:10: no port")) << r.output;
}

// The pids of the processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> out;
    // Linux lists here the children started by the process's main thread, separated by blanks. If
    // the file cannot be opened the result is empty, so callers check that they got at least one
    // pid before relying on the list.
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t p;
    while (in >> p) out.push_back(p);
    return out;
}

TEST_F(FleetFixture, CtrlCDuringABackupWritesWhatIsDoneAndLeavesNoProcess) {
    // The multi-drop line is slow: its two relays take seconds where the others take a moment.
    start({{"drop1", {"--no-drift", "--baud", "1200"}}});
    CliStart started =
        start_cli(work.path(), common({"fleet", "backup", "--inventory", "inventory.csv", "--into", "bk"}));
    pid_t pid = started.pid;
    ASSERT_GT(pid, 0);
    // Wait until the fast lines are done, then Ctrl+C while the slow line is being read.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto fast_done = [&] {
        for (const std::string& name : NAMES)
            if (name.rfind("drop", 0) != 0 && !exists(work / ("bk/" + name + ".txt"))) return false;
        return true;
    };
    while (!fast_done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fast_done());
    std::vector<pid_t> workers = children_of(pid);
    EXPECT_FALSE(workers.empty());  // the slow line's worker at least
    EXPECT_FALSE(exists(work / "bk/drop2.AJS"));
    kill(pid, SIGINT);
    CliRun r = finish_cli(started);
    EXPECT_EQ(r.status, 130) << r.output;
    nlohmann::json doc = fleet_json("bk");
    EXPECT_EQ(doc["interrupted"], true);
    auto relays = by_name(doc);
    ASSERT_EQ(relays.size(), 8u);
    for (const std::string& name : NAMES)
        if (name.rfind("drop", 0) != 0) {
            EXPECT_EQ(relays[name]["result"], "done") << name;
        }
    EXPECT_EQ(relays["drop2"]["result"], "not done") << relays["drop2"].dump();
    EXPECT_FALSE(exists(work / "bk/drop2.AJS"));
    EXPECT_TRUE(contains(r.output, "drop2: not done")) << r.output;
    // Every worker was waited for: none is left, not even as a zombie.
    for (pid_t w : workers) EXPECT_NE(kill(w, 0), 0) << "worker " << w << " is still there";
}

TEST_F(FleetFixture, MonitorGivesJsonLinesEachNamingItsRelay) {
    start({{"drop1", {}}});
    // Three turns of eight relays make 24 lines. With several workers writing, their order is not
    // fixed, so the lines are counted by name instead of being compared in sequence.
    CliRun r = cli({"fleet", "monitor", "--inventory", "inventory.csv", "--count", "3", "--interval", "0"});
    ASSERT_EQ(r.status, 0) << r.output.substr(0, 2000);
    std::istringstream lines(r.output);
    std::string line;
    std::map<std::string, int> turns;
    while (std::getline(lines, line)) {
        // The parse throws on text that is not one whole JSON value, so two workers mixing their
        // output within a line would fail the test here.
        nlohmann::json j = nlohmann::json::parse(line);
        EXPECT_EQ(j["group"], "D");
        EXPECT_EQ(j["relay"], j["name"] == "drop2" ? 2 : 1) << line;
        EXPECT_EQ(j["values"][3]["label"], "Phase A current");
        EXPECT_TRUE(j["values"][3]["value"].is_number());
        ++turns[j["name"]];
    }
    ASSERT_EQ(turns.size(), 8u) << r.output;
    for (const auto& [name, n] : turns) EXPECT_EQ(n, 3) << name;
}

TEST_F(FleetFixture, AMonitorWhoseReaderHasGoneEndsWithItsWorkers) {
    start();
    CliStart started =
        start_cli(work.path(), common({"fleet", "monitor", "--inventory", "inventory.csv", "--interval", "100"}));
    pid_t pid = started.pid;
    int fd = started.fd;
    ASSERT_GT(pid, 0);
    // The first line read, the reader goes (as `| head -1` does).
    std::string first;
    char c;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 5000) > 0 && read(fd, &c, 1) == 1 && c != '\n') first += c;
    EXPECT_EQ(nlohmann::json::parse(first, nullptr, false).value("group", ""), "D") << first;
    std::vector<pid_t> workers = children_of(pid);
    EXPECT_FALSE(workers.empty());
    close(fd);
    int st = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = waitpid(pid, &st, WNOHANG);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        for (pid_t w : workers) kill(w, SIGKILL);
    }
    EXPECT_EQ(ended, pid) << "telvara-cli went on writing to a closed pipe";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (pid_t w : workers) EXPECT_NE(kill(w, 0), 0) << "worker " << w << " is still there";
}

}  // namespace
