// The information display of the real program in a real terminal (tmux), with the test catalogue
// of information records, against the simulator holding records: read them, list them, save them,
// clear them in the relay, load the file back and print the list to LPT1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/info_catalogue.h"
#include "support/model_db.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

bool wait_until(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

std::string screen_text(const TmuxSession& term) {
    std::string all;
    for (const std::string& row : term.screen()) all += row + "\n";
    return all;
}

size_t count_of(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

// Esc on its own: a key right after it would make one Alt key of the two.
void escape(const TmuxSession& term) {
    term.send_keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Frames of operation "I" with `subcode` that the relay received.
size_t information_requests(const SimProcess& sim, char subcode) {
    size_t n = 0;
    for (const SimLogLine& l : sim.received())
        if (l.bytes.size() > 6 && l.bytes[5] == 'I' && l.bytes[6] == subcode && (l.bytes[3] & 3) == 3) ++n;
    return n;
}

TEST(InformationInATerminal, ReadListSaveClearLoadAndPrint) {
    TempSuite suite;
    ConfigRecord config = TempSuite::default_config();
    config.language = 'I';
    suite.write_config(config);
    std::filesystem::copy_file(binary("record_launch"), suite.suite() + "/kovel.exe");
    write_model_database(suite.module() + "/MODELKVX.DBF", info_model_database());
    ASSERT_EQ(mkdir((suite.module() + "/SUC").c_str(), 0755), 0);
    write_file(suite.suite() + "/LPT1", "");
    SimProcess sim(suite.suite() + "/COM1", {"--relay", "1", "--records", "3", "--no-drift"});
    ASSERT_TRUE(sim.running());

    TmuxSession term(binary("info_catalogue_program") + " 1234 4", suite.module());
    ASSERT_TRUE(term.wait_for("Relay number:", 10)) << screen_text(term);
    term.send_keys({"1", "Enter"});
    ASSERT_TRUE(term.wait_for("Information", 10)) << screen_text(term);

    // Information, Events: the menu of the kind, nothing read yet.
    term.send_keys({"I"});
    ASSERT_TRUE(term.wait_for("Fault reports", 5)) << screen_text(term);
    term.send_keys({"E"});
    ASSERT_TRUE(term.wait_for("Information : KVX1201A", 5)) << screen_text(term);
    // Relay, Read: the list of three events at once.
    term.send_keys({"R"});
    ASSERT_TRUE(term.wait_for("Clear", 5)) << screen_text(term);
    term.send_keys({"R"});
    ASSERT_TRUE(term.wait_for("Reset", 10)) << screen_text(term);
    std::string list = screen_text(term);
    EXPECT_NE(list.find("Trip"), std::string::npos);
    EXPECT_NE(list.find("Pickup"), std::string::npos);
    EXPECT_NE(list.find("01/01/26"), std::string::npos) << list;
    EXPECT_NE(list.find("Event"), std::string::npos) << "the headings";
    EXPECT_EQ(information_requests(sim, 'L'), 1u);

    // Leave the list; File, Save as TEST.
    escape(term);
    term.send_keys({"F"});
    ASSERT_TRUE(term.wait_for("Load", 5)) << screen_text(term);
    term.send_keys({"S"});
    ASSERT_TRUE(term.wait_for("File name:", 5)) << screen_text(term);
    term.send_keys({"TEST", "Enter"});
    std::string file_path = suite.module() + "/SUC/TEST.SUC";
    ASSERT_TRUE(wait_until([&] { return access(file_path.c_str(), F_OK) == 0; }, 5)) << screen_text(term);
    std::string file = read_file(file_path);
    EXPECT_EQ(file.substr(0, 7), "SUBESTA");
    // Three lines, each opening with the family and relay 1; the first is event 0 (code 01).
    EXPECT_EQ(count_of(file.substr(48), "\n"), 3u);
    EXPECT_EQ(count_of(file.substr(47), "\n ,14,1,"), 2u);
    EXPECT_EQ(file.substr(48, 10), " ,14,1,01,");

    // Relay, Clear, yes: the relay's events are gone and the menu is left.
    ASSERT_TRUE(term.wait_for("Trip", 5)) << "the list is shown again after the save";
    escape(term);
    term.send_keys({"R"});
    ASSERT_TRUE(term.wait_for("Clear", 5));
    term.send_keys({"C"});
    ASSERT_TRUE(term.wait_for("(Y/N)", 5)) << screen_text(term);
    term.send_keys({"Y"});
    ASSERT_TRUE(wait_until([&] { return information_requests(sim, 'R') == 1; }, 5));
    ASSERT_TRUE(term.wait_for("no records", 5)) << screen_text(term);
    // The clear is one entry of the journal, with the relay's answer.
    CliRun listed =
        run_cli(suite.suite(), {"--suite", suite.suite(), "--language", "I", "journal", "--format", "json"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    nlohmann::json entries = nlohmann::json::parse(listed.output);
    ASSERT_EQ(entries.size(), 1u) << listed.output;
    EXPECT_EQ(entries[0]["kind"], "clear");
    EXPECT_EQ(entries[0]["status"], "done") << listed.output;
    term.send_keys({"Enter"});
    ASSERT_TRUE(wait_until([&] { return screen_text(term).find("Information : KVX1201A") == std::string::npos; }, 5))
        << "back in the main menu";

    // Events again: a read finds none now; File, Load brings the three back from the file.
    term.send_keys({"I"});
    ASSERT_TRUE(term.wait_for("Fault reports", 5));
    term.send_keys({"E"});
    ASSERT_TRUE(term.wait_for("Information : KVX1201A", 5));
    term.send_keys({"R"});
    ASSERT_TRUE(term.wait_for("Clear", 5));
    term.send_keys({"R"});
    ASSERT_TRUE(term.wait_for("no records", 10)) << screen_text(term);
    term.send_keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    term.send_keys({"F"});
    ASSERT_TRUE(term.wait_for("Load", 5)) << screen_text(term);
    term.send_keys({"L"});
    ASSERT_TRUE(term.wait_for("TEST.SUC", 5)) << screen_text(term);
    term.send_keys({"Enter"});
    ASSERT_TRUE(term.wait_for("Pickup", 5)) << screen_text(term);

    // Print: the list goes to LPT1 under its header.
    escape(term);
    term.send_keys({"P"});
    std::string lpt1 = suite.suite() + "/LPT1";
    ASSERT_TRUE(wait_until([&] { return read_file(lpt1).find('\f') != std::string::npos; }, 5)) << screen_text(term);
    std::string printed = read_file(lpt1);
    EXPECT_EQ(printed.substr(0, 19), "Events  KVX1201A \r\n");
    EXPECT_NE(printed.find("Relay: 1 \r\n"), std::string::npos);
    EXPECT_NE(printed.find("Page: 1\r\n\nEvent"), std::string::npos);
    EXPECT_EQ(count_of(printed, "Trip"), 1u);
    EXPECT_EQ(count_of(printed, "Pickup"), 1u);
    EXPECT_EQ(printed.back(), '\f');

    // Leave the list, the menu and the program.
    ASSERT_TRUE(term.wait_for("Pickup", 5));
    escape(term);
    term.send_keys({"E"});
    ASSERT_TRUE(wait_until([&] { return screen_text(term).find("Information : KVX1201A") == std::string::npos; }, 5));
    term.send_keys({"Escape"});
    ASSERT_TRUE(term.wait_for("Leave Telvara?", 5)) << screen_text(term);
    term.send_keys({"Y"});
    ASSERT_TRUE(wait_until([&] { return access((suite.suite() + "/launch.rec").c_str(), F_OK) == 0; }, 10))
        << screen_text(term);
}

}  // namespace
