// The pieces of telvara-cli's outputs that stand on their own: CSV as RFC 4180 has it (with the
// byte order mark spreadsheets put first), and the metrics file's last good reads read back.
#include <gtest/gtest.h>

#include <set>

#include "cli/csv.h"
#include "cli/metrics.h"

namespace {

TEST(CliCsv, ARowWrittenReadsBackFieldForFieldAndABomIsNoPartOfTheFirstField) {
    std::vector<std::string> fields = {"plain", "a, b", "say \"x\"", "two\nlines", "", "°"};
    std::string bytes = cli::csv_line(fields) + cli::csv_line({"x"});
    auto rows = cli::csv_rows(bytes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], fields);
    EXPECT_EQ(cli::csv_rows("\xEF\xBB\xBFname,port\r\n")[0], (std::vector<std::string>{"name", "port"}));
    // Only a mark at the start is taken away.
    EXPECT_EQ(cli::csv_rows("a,\xEF\xBB\xBF"
                            "b\r\n")[0][1],
              "\xEF\xBB\xBF"
              "b");
}

TEST(CliMetrics, TheLastGoodReadsOfAnEarlierFileAreTakenByRelayNameWhateverTheEscapes) {
    std::string text =
        "# HELP telvara_relay_last_good_read_timestamp_seconds x\n"
        "telvara_relay_last_good_read_timestamp_seconds{inventory=\"s\",name=\"a\\\"b\",relay=\"1\"} 1700000000.5\n"
        "telvara_relay_last_good_read_timestamp_seconds{name=\"c,d\"} 12\n"
        "telvara_relay_last_good_read_timestamp_seconds{name=\"broken} 13\n"
        "telvara_relay_last_good_read_timestamp_seconds{name=\"e\"} junk\n"
        "telvara_relay_up{name=\"f\"} 1\n";
    auto reads = cli::previous_good_reads(text);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_DOUBLE_EQ(reads["a\"b"], 1700000000.5);
    EXPECT_DOUBLE_EQ(reads["c,d"], 12);
}

// A relay of an inventory and its result in a run.
std::pair<cli::FleetRelay, cli::RelayResult> relay_and_result(const std::string& name, const std::string& port,
                                                              int number, const std::string& result) {
    cli::FleetRelay relay;
    relay.name = name;
    relay.port = port;
    relay.relay = number;
    cli::RelayResult r;
    r.name = name;
    r.result = result;
    return {relay, r};
}

TEST(CliMetrics, AFailedRelayKeepsItsEarlierGoodReadAndLabelsAreEscaped) {
    auto [relay, failed] = relay_and_result("r1", "/dev/tty\"x\"", 3, "failed");
    cli::FleetMetrics m;
    m.command = "check";
    m.inventory = "site";
    m.now = 1800000000;
    m.good_reads["r1"] = 1700000000;
    std::string text = cli::fleet_metrics(m, {relay}, {failed}, 0);
    EXPECT_NE(text.find("telvara_relay_up{command=\"check\",inventory=\"site\",name=\"r1\",port=\"/dev/"
                        "tty\\\"x\\\"\",relay=\"3\"} 0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("telvara_relay_last_good_read_timestamp_seconds{command=\"check\",inventory=\"site\",name="
                        "\"r1\",port=\"/dev/tty\\\"x\\\"\",relay=\"3\"} 1700000000\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("telvara_relay_drift_items"), std::string::npos) << text;
}

// The package's check and backup units write their files into the one textfile directory, and
// node_exporter drops (and logs as an error) every sample two files give with the same name and
// labels: the two commands' samples of one relay must differ in their labels.
TEST(CliMetrics, ACheckAndABackupOfOneInventoryShareNoSeriesInTheOneTextfileDirectory) {
    auto [relay, done] = relay_and_result("bay1", "1", 1, "done");
    done.model = "KVX1201A";
    done.read_at = "2027-01-04T21:16:28Z";
    done.seconds = 0.1;
    auto series = [&](const std::string& command) {
        cli::FleetMetrics m;
        m.command = command;
        m.inventory = "site-a";
        m.now = 1800000000;
        std::set<std::string> out;
        std::string text = cli::fleet_metrics(m, {relay}, {done}, 0);
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            if (!line.starts_with("#")) out.insert(line.substr(0, line.rfind(' ')));
        }
        return out;
    };
    auto check = series("check"), backup = series("backup"), monitor = series("monitor");
    EXPECT_TRUE(check.contains(
        "telvara_relay_up{command=\"check\",inventory=\"site-a\",name=\"bay1\",port=\"1\",relay=\"1\"}"));
    for (const auto& s : check) {
        EXPECT_FALSE(backup.contains(s)) << s;
        EXPECT_FALSE(monitor.contains(s)) << s;
    }
    for (const auto& s : backup) EXPECT_FALSE(monitor.contains(s)) << s;
}

}  // namespace
