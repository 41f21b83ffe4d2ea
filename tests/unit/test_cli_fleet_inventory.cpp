// A fleet's inventory: the rows it takes, each bad row with its reason and its line (blank lines,
// comments and quoted fields that hold line ends counted), faults of the heading, names and relay
// numbers given twice, and the line a relay is on whatever name its device is given.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/fleet_inventory.h"
#include "cli/fleet_workers.h"
#include "support/paths.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// The program's English texts, which the reasons are.
class FleetInventory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(text::read_catalog(data_file("MSJPROGI.CMP"), text::program_catalog), text::CatalogLoad::ok);
    }
    void TearDown() override { text::program_catalog = {}; }
};

const char* const HEADING = "name,port,speed,relay,stop_bits,groups,model\n";

TEST_F(FleetInventory, GoodRowsAreTakenWithTheirFields) {
    cli::Inventory inv = cli::parse_inventory(std::string(HEADING) +
                                              "a,/dev/ttyS0,9600,1,,,\n"
                                              " b.2_x-y , 2 , 19200 , 255 ,2, gp ,KVX1201A\n"
                                              "c,tcp:10.0.0.1:4001,10,7,1,\"G P\",\n"
                                              "d,/dev/ttyS0,65535,2\n");
    EXPECT_TRUE(inv.problems.empty()) << inv.problems[0].reason;
    ASSERT_EQ(inv.relays.size(), 4u);
    const cli::FleetRelay& a = inv.relays[0];
    EXPECT_EQ(a.line, 2u);
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.port, "/dev/ttyS0");
    EXPECT_EQ(a.speed, 9600);
    EXPECT_EQ(a.relay, 1);
    EXPECT_EQ(a.stop_bits, 0);  // the configuration's
    EXPECT_TRUE(a.groups.empty());
    EXPECT_EQ(a.model, "");
    const cli::FleetRelay& b = inv.relays[1];
    EXPECT_EQ(b.name, "b.2_x-y");
    EXPECT_EQ(b.port, "2");
    EXPECT_EQ(b.speed, 19200);
    EXPECT_EQ(b.relay, 255);
    EXPECT_EQ(b.stop_bits, 2);
    EXPECT_EQ(b.groups, (std::vector<std::string>{"G", "P"}));
    EXPECT_EQ(b.model, "KVX1201A");
    EXPECT_EQ(inv.relays[2].port, "tcp:10.0.0.1:4001");
    EXPECT_EQ(inv.relays[2].speed, 10);
    EXPECT_EQ(inv.relays[2].groups, (std::vector<std::string>{"G", "P"}));
    EXPECT_EQ(inv.relays[3].relay, 2);  // another relay of a's line
    EXPECT_EQ(inv.relays[3].speed, 65535);
}

TEST_F(FleetInventory, EachBadRowIsNamedByItsLineAndTheOthersStand) {
    struct Row {
        std::string text;    // the row as the file has it (a quoted field may span lines)
        std::string reason;  // empty: taken
    } rows[] = {
        {"ok1,/dev/ttyS0,9600,1", ""},
        {"-lead,/dev/ttyS0,9600,2", "a name takes letters"},
        {".hidden,/dev/ttyS0,9600,2", "a name takes letters"},
        {"a b,/dev/ttyS0,9600,2", "a name takes letters"},
        {"../up,/dev/ttyS0,9600,2", "a name takes letters"},
        {",/dev/ttyS0,9600,2", "a name takes letters"},
        {std::string(65, 'n') + ",/dev/ttyS0,9600,2", "a name takes letters"},
        {"ok1,/dev/ttyS1,9600,1", "this name stands on an earlier row"},
        {"noport,,9600,2", "no port"},
        {"short,/dev/ttyS2", "the speed takes 10 to 65535 bit/s"},
        {"slow,/dev/ttyS2,9,1", "the speed takes 10 to 65535 bit/s"},
        {"fast,/dev/ttyS2,65536,1", "the speed takes 10 to 65535 bit/s"},
        {"sign,/dev/ttyS2,+9600,1", "the speed takes 10 to 65535 bit/s"},
        {"letters,/dev/ttyS2,96OO,1", "the speed takes 10 to 65535 bit/s"},
        {"zero,/dev/ttyS2,9600,0", "the relay number takes 1 to 255"},
        {"big,/dev/ttyS2,9600,256", "the relay number takes 1 to 255"},
        {"frac,/dev/ttyS2,9600,1.0", "the relay number takes 1 to 255"},
        {"huge,/dev/ttyS2,9600,99999999999999999999", "the relay number takes 1 to 255"},
        {"stop3,/dev/ttyS2,9600,1,3", "stop bits take 1 or 2"},
        {"stop0,/dev/ttyS2,9600,1,0", "stop bits take 1 or 2"},
        {"grp,/dev/ttyS2,9600,1,,G1", "groups are given by their letters"},
        {"grpnl,/dev/ttyS2,9600,1,,\"G\nP\"", "groups are given by their letters"},  // two lines
        {"model,/dev/ttyS2,9600,1,,,KVX1201A-LONGER1", "a model name has at most 15 characters"},
        {"ok2,/dev/ttyS0,9600,2,,,\"KVX\n1201A\"", ""},  // a model with a line end: only compared
        {"again,/dev/ttyS0,9600,1", "this relay number stands on an earlier row of the same line"},
        {"ok3,/dev/ttyS3,9600,1", ""},
    };
    // A comment and a blank line before the heading; a blank line and a comment between rows.
    std::string file = "# site A, feeder bays\n\n" + std::string(HEADING);
    size_t line = 4;
    std::vector<std::pair<size_t, std::string>> expected_problems;
    std::vector<std::pair<size_t, std::string>> expected_relays;
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (i == 5) {
            file += "\n# bay 2\n";
            line += 2;
        }
        (rows[i].reason.empty() ? expected_relays : expected_problems).push_back({line, rows[i].reason});
        file += rows[i].text + "\n";
        line += 1 + size_t(std::count(rows[i].text.begin(), rows[i].text.end(), '\n'));
    }
    cli::Inventory inv = cli::parse_inventory(file);
    ASSERT_EQ(inv.problems.size(), expected_problems.size());
    for (size_t i = 0; i < expected_problems.size(); ++i) {
        EXPECT_EQ(inv.problems[i].line, expected_problems[i].first) << inv.problems[i].reason;
        EXPECT_EQ(inv.problems[i].reason.rfind(expected_problems[i].second, 0), 0u)
            << "line " << inv.problems[i].line << ": " << inv.problems[i].reason;
    }
    ASSERT_EQ(inv.relays.size(), 3u);
    EXPECT_EQ(inv.relays[0].name, "ok1");
    EXPECT_EQ(inv.relays[1].name, "ok2");
    EXPECT_EQ(inv.relays[2].name, "ok3");
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(inv.relays[i].line, expected_relays[i].first) << inv.relays[i].name;
    // The reason names what was wrong, as the terminal may show it.
    EXPECT_EQ(inv.problems[6].reason, "this name stands on an earlier row: ok1");
    EXPECT_EQ(inv.problems.back().reason, "this relay number stands on an earlier row of the same line: 1");
}

TEST_F(FleetInventory, LineEndsOfEveryKindCountTheSameLines) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string e = end;
        cli::Inventory inv = cli::parse_inventory("name,port,speed,relay" + e + e + "a,/dev/ttyS0,9600,1" + e +
                                                  "b,,9600,1" + e + "c,/dev/ttyS0,9600,2" + e);
        ASSERT_EQ(inv.relays.size(), 2u) << int(end[0]);
        EXPECT_EQ(inv.relays[0].line, 3u);
        EXPECT_EQ(inv.relays[1].line, 5u);
        EXPECT_EQ(inv.relays[1].port, "/dev/ttyS0");
        ASSERT_EQ(inv.problems.size(), 1u);
        EXPECT_EQ(inv.problems[0].line, 4u);
    }
}

TEST_F(FleetInventory, AHeadingWithoutANeededColumnOrWithAnUnknownOneLeavesNoRelays) {
    struct Case {
        std::string file;
        size_t line;
        std::string reason;
    } cases[] = {
        {"", 1, "the inventory lacks a column: name,port,speed,relay"},
        {"# only a comment\n\n", 1, "the inventory lacks a column: name,port,speed,relay"},
        {"name,port,speed\na,/dev/ttyS0,9600\n", 1, "the inventory lacks a column: relay"},
        {"port,speed,relay\n/dev/ttyS0,9600,1\n", 1, "the inventory lacks a column: name"},
        {"\n# site\nname,port,speed,relay,colour\na,/dev/ttyS0,9600,1,red\n", 3,
         "the inventory has a column it does not know: colour"},
        {"name,port,speed,relay,name\na,/dev/ttyS0,9600,1,b\n", 1, "the inventory has a column it does not know: name"},
        {"Name,Port,Speed,Relay\na,/dev/ttyS0,9600,1\n", 1, "the inventory has a column it does not know: Name"},
        {"a,/dev/ttyS0,9600,1\n", 1, "the inventory has a column it does not know: a"},
    };
    for (const Case& c : cases) {
        cli::Inventory inv = cli::parse_inventory(c.file);
        EXPECT_TRUE(inv.relays.empty()) << c.file;
        ASSERT_EQ(inv.problems.size(), 1u) << c.file;
        EXPECT_EQ(inv.problems[0].line, c.line) << c.file;
        EXPECT_EQ(inv.problems[0].reason, c.reason) << c.file;
    }
    // The columns may stand in any order, with blanks around their names.
    cli::Inventory inv = cli::parse_inventory(" relay , model ,port,speed,name\n3,KVX1201A,/dev/ttyS4,4800,z\n");
    ASSERT_EQ(inv.relays.size(), 1u);
    EXPECT_EQ(inv.relays[0].name, "z");
    EXPECT_EQ(inv.relays[0].relay, 3);
    EXPECT_EQ(inv.relays[0].speed, 4800);
    EXPECT_EQ(inv.relays[0].model, "KVX1201A");
}

TEST_F(FleetInventory, TwoNamesOfOneDeviceAreOneLine) {
    TempDir dir;
    write_file(dir / "ttyX", "");
    ASSERT_EQ(symlink((dir / "ttyX").c_str(), (dir / "feeder").c_str()), 0);
    cli::FleetRelay direct, linked, dotted, other;
    direct.port = dir / "ttyX";
    linked.port = dir / "feeder";
    dotted.port = dir.path() + "/./ttyX";
    other.port = "tcp:127.0.0.1:4001";
    EXPECT_EQ(cli::line_key(direct), cli::line_key(linked));
    EXPECT_EQ(cli::line_key(direct), cli::line_key(dotted));
    EXPECT_NE(cli::line_key(direct), cli::line_key(other));
    EXPECT_EQ(cli::line_key(other), "tcp:127.0.0.1:4001");

    // Relay 1 on the device under both its names is one relay given twice.
    cli::Inventory inv = cli::parse_inventory("name,port,speed,relay\na," + direct.port + ",9600,1\nb," + linked.port +
                                              ",9600,1\nc," + linked.port + ",9600,2\n");
    ASSERT_EQ(inv.relays.size(), 2u);
    EXPECT_EQ(inv.relays[1].name, "c");
    ASSERT_EQ(inv.problems.size(), 1u);
    EXPECT_EQ(inv.problems[0].line, 3u);
    EXPECT_EQ(inv.problems[0].reason, "this relay number stands on an earlier row of the same line: 1");

    // So are two names of it relative to the directory the ports are taken from; numbers of the
    // suite's ports and device servers' addresses stay as they are.
    cli::Inventory relative = cli::parse_inventory(
        "name,port,speed,relay\na,ttyX,9600,1\nb,feeder,9600,1\nc,2,9600,1\nd,tcp:127.0.0.1:4001,9600,1\n", dir.path());
    ASSERT_EQ(relative.relays.size(), 3u);
    EXPECT_EQ(relative.relays[0].port, dir / "ttyX");
    EXPECT_EQ(relative.relays[1].port, "2");
    EXPECT_EQ(relative.relays[2].port, "tcp:127.0.0.1:4001");
    ASSERT_EQ(relative.problems.size(), 1u);
    EXPECT_EQ(relative.problems[0].line, 3u);
}

// One line however it is named: a device server by its address (names resolved, the case of a
// name left aside), a device by its real path, a suite's port number by what its COM<N> names.
TEST(FleetLineIdentity, OneLineIsCountedOnceWhateverItIsCalled) {
    TempDir suite;
    ASSERT_EQ(mkdir((suite / "KVX").c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/null", (suite / "COM3").c_str()), 0);
    write_file(suite / "COM4", "tcp:localhost:7000\n");
    ASSERT_EQ(symlink("/dev/null", (suite / "null-link").c_str()), 0);
    ChangeDir module(suite / "KVX");
    auto id = [](const std::string& port) {
        cli::FleetRelay r;
        r.port = port;
        return cli::line_identity(r);
    };
    const std::vector<std::vector<std::string>> same = {
        {"tcp:127.0.0.1:7000", "tcp:localhost:7000", "tcp:LocalHost:7000", "4"},
        {"/dev/null", suite / "null-link", "3"},
        {"tcp:[::1]:7000"},
        {"tcp:127.0.0.1:7001"},
        {"5"},  // no COM5: the system's fifth serial port
    };
    std::vector<std::string> seen;
    for (const auto& names : same) {
        for (const std::string& n : names) EXPECT_EQ(id(n), id(names[0])) << n << " and " << names[0];
        seen.push_back(id(names[0]));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "two lines taken for one";
    EXPECT_EQ(id("5"), "/dev/ttyS4");
}

// The workers at once: as asked, else what the descriptors allow; never more than the lines.
TEST(FleetLineIdentity, TheWorkersAtOnceFollowTheDescriptorsAndTheLines) {
    EXPECT_EQ(cli::fleet_jobs(4, 64), 4u);
    EXPECT_EQ(cli::fleet_jobs(100, 3), 3u);
    EXPECT_EQ(cli::fleet_jobs(0, 1), 1u);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    size_t jobs = cli::fleet_jobs(0, 1000);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_GE(jobs, 1u);
    EXPECT_LT(jobs, 64u - 3u);  // room is left for what the fleet itself opens
}

}  // namespace
