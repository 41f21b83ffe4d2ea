// The pieces of telvara-cli's outputs that stand on their own: CSV as RFC 4180 has it (with the
// byte order mark spreadsheets put first), and the metrics file's last good reads read back.
#include <gtest/gtest.h>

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
    EXPECT_EQ(cli::csv_rows("a,\xEF\xBB\xBF" "b\r\n")[0][1], "\xEF\xBB\xBF" "b");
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

TEST(CliMetrics, AFailedRelayKeepsItsEarlierGoodReadAndLabelsAreEscaped) {
    cli::FleetRelay relay;
    relay.name = "r1";
    relay.port = "/dev/tty\"x\"";
    relay.relay = 3;
    cli::RelayResult failed;
    failed.name = "r1";
    failed.result = "failed";
    cli::FleetMetrics m;
    m.command = "check";
    m.inventory = "site";
    m.now = 1800000000;
    m.good_reads["r1"] = 1700000000;
    std::string text = cli::fleet_metrics(m, {relay}, {failed}, 0);
    EXPECT_NE(text.find("telvara_relay_up{inventory=\"site\",name=\"r1\",port=\"/dev/tty\\\"x\\\"\",relay=\"3\"} 0\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("telvara_relay_last_good_read_timestamp_seconds{inventory=\"site\",name=\"r1\",port=\"/dev/tty\\\"x\\\"\",relay=\"3\"} 1700000000\n"),
              std::string::npos) << text;
    EXPECT_EQ(text.find("telvara_relay_drift_items"), std::string::npos) << text;
}

}  // namespace
