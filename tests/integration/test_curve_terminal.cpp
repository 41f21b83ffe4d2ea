// Curves and commands in a real terminal: the program with the test catalogue, a model database
// whose model offers the curve group and three commands, and the relay simulator on COM1. A curve
// file made with telvara-curve is chosen, confirmed and written over several frames; a command the
// relay refuses shows its message.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "curves/curve_table.h"
#include "message_names.h"
#include "support/cli_run.h"
#include "support/curve_catalogue.h"
#include "support/model_db.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/tmux.h"
#include "text/catalog.h"
#include "text/cp437.h"

using namespace testing_support;

namespace {

std::string catalog_text(const char* file, int number) {
    text::MessageCatalog c;
    EXPECT_EQ(text::read_catalog(data_file(file), c), text::CatalogLoad::ok);
    std::string s = text::cp437_to_utf8(text::catalog_text(c, number));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
std::string program_message(int number) { return catalog_text("MSJPROGE.CMP", number); }
std::string device_message(int number) { return catalog_text("MSJKVXE.CMP", number); }

std::string screen_text(const TmuxSession& term) {
    std::string s;
    for (const std::string& row : term.screen()) s += row + "\n";
    return s;
}

bool wait_until(const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// Frames of the log that the relay received with operation `op` and subcode `sub`.
std::vector<SimLogLine> received(const SimProcess& sim, char op, char sub) {
    std::vector<SimLogLine> out;
    for (const SimLogLine& l : sim.received())
        if (l.bytes.size() >= 9 && l.bytes[5] == uint8_t(op) && l.bytes[6] == uint8_t(sub)) out.push_back(l);
    return out;
}

// A suite whose model offers the curve group and the commands, with a curve file in crv/ and the
// simulator on COM1 (relay 1, the curve group "K", command "B" taken; "X" it does not know).
struct CurveSuite {
    CurveSuite() {
        suite.write_config(TempSuite::default_config());
        write_model_database(suite.module() + "/MODELKVX.DBF", curve_model_source());
        mkdir((suite.module() + "/crv").c_str(), 0755);
        std::string cmd = binary("telvara-curve") + " --output " + shell_quote(suite.module() + "/crv/SI.CRV") +
                          " --number 5 --formula 0.02 0.14 --multiples 2 20";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string curve_out() const { return suite.suite() + "/curve.bin"; }
    TempSuite suite;
};

// One key, then the text it brings up (a menu item's help line, a window's text).
void press(TmuxSession& term, const std::string& key, const std::string& then) {
    term.send_keys({key});
    ASSERT_TRUE(term.wait_for(then, 10)) << key << " did not bring up \"" << then << "\"\n" << screen_text(term);
}

// Starts the program online, answers the relay number and waits for the main menu.
void reach_main_menu(TmuxSession& term) {
    ASSERT_TRUE(term.wait_for(program_message(msg::RELAY_NUMBER_PROMPT), 10)) << screen_text(term);
    term.send_keys({"1", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 10)) << screen_text(term);
}

TEST(CurvesInATerminal, AChosenCurveFileReachesTheRelayOverSeveralFrames) {
    CurveSuite s;
    SimProcess sim(s.suite.suite() + "/COM1",
                   {"--relay", "1", "--no-drift", "--curve-group", "K", "--curve-out", s.curve_out()});
    ASSERT_TRUE(sim.running());
    TmuxSession term(binary("curve_catalogue_program") + " 1234 4", s.suite.module());
    reach_main_menu(term);

    // The settings pull-down: G, P, then the curve group; the curve files of crv\, the curve
    // drawn with its identification text and times, then the question with the group's title.
    press(term, "Enter", device_message(device_msg::GENERAL_TITLE + 1));
    press(term, "Down", device_message(device_msg::PROTECTION_TITLE + 1));
    press(term, "Down", device_message(device_msg::CURVE_TITLE + 1));
    press(term, "Enter", "SI.CRV");
    press(term, "Enter", program_message(msg::PREVIEW_TITLE));
    std::string preview = screen_text(term);
    EXPECT_NE(preview.find("05C00.02000.14"), std::string::npos) << preview;
    EXPECT_NE(preview.find(program_message(msg::PREVIEW_SHORTEST) + " 2.281 s"), std::string::npos) << preview;
    EXPECT_NE(preview.find(program_message(msg::PREVIEW_LONGEST) + " 10.04 s"), std::string::npos) << preview;
    EXPECT_NE(preview.find("\u2514\u252C\u2500"), std::string::npos) << preview;  // the axes, decades ticked
    EXPECT_EQ(screen_text(term).find(program_message(msg::CONFIRM_OPERATION)), std::string::npos);
    press(term, "Enter", program_message(msg::CONFIRM_OPERATION));
    EXPECT_TRUE(term.wait_for(device_message(device_msg::CURVE_TITLE), 1));
    term.send_keys({"S"});

    ASSERT_TRUE(wait_until([&] { return access(s.curve_out().c_str(), F_OK) == 0; }, 15)) << screen_text(term);
    std::string kept = read_file(s.curve_out());
    ASSERT_EQ(kept.size(), 16u + 1024u);
    EXPECT_EQ(kept.substr(0, 16), std::string("05C00.02000.14\0\0", 16));

    // The table: the file's points computed at 60 Hz, codes then rates, high byte first.
    std::string file = read_file(s.suite.module() + "/crv/SI.CRV");
    Curves expected;
    expected.header = parse_curve_header(reinterpret_cast<const uint8_t*>(file.data()));
    for (size_t i = 0; i < expected.header.point_count; ++i)
        expected.curve_points[i] = parse_curve_point(reinterpret_cast<const uint8_t*>(file.data()) + 80 + 16 * i);
    ASSERT_TRUE(compute_curve_table(expected, 60));
    std::vector<uint8_t> table(1024);
    encode_curve_table(expected.curve_samples, table);
    EXPECT_EQ(kept.substr(16), std::string(table.begin(), table.end()));

    // The access code went first, then the group in five frames (200, 240, 240, 240, 120 bytes).
    auto writes = received(sim, 'A', 'E');
    ASSERT_EQ(writes.size(), 5u);
    const size_t sizes[] = {200, 240, 240, 240, 120};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(writes[k].bytes[9], uint8_t('K'));
        EXPECT_EQ(writes[k].bytes[7], 4 + sizes[k]) << "frame " << k;
    }
    auto codes = received(sim, 'O', 'Z');
    ASSERT_FALSE(codes.empty());
    EXPECT_LT(codes.back().time, writes.front().time);
    // Read back after the write, for its one journal entry: the file by name and SHA-256, the
    // curve's items as sent and as read.
    EXPECT_EQ(received(sim, 'A', 'L').size() >= 1, true);
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 10));
    CliRun listed =
        run_cli(s.suite.suite(), {"--suite", s.suite.suite(), "--language", "I", "journal", "--format", "json"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    nlohmann::json entries = nlohmann::json::parse(listed.output);
    ASSERT_EQ(entries.size(), 1u) << listed.output;
    EXPECT_EQ(entries[0]["what"], "K");
    EXPECT_EQ(entries[0]["status"], "verified") << listed.output;
    ASSERT_EQ(entries[0]["files"].size(), 1u);
    EXPECT_EQ(entries[0]["files"][0]["role"], "curve");
    EXPECT_EQ(entries[0]["files"][0]["name"], s.suite.module() + "/crv/SI.CRV");
    ASSERT_EQ(entries[0]["items"].size(), 2u) << listed.output;
    EXPECT_EQ(entries[0]["items"][0]["before"], "");
    EXPECT_EQ(entries[0]["items"][0]["sent"], "05C00.02000.14");
    EXPECT_EQ(entries[0]["items"][0]["read"], "05C00.02000.14");
    EXPECT_EQ(entries[0]["items"][1]["sent"], entries[0]["items"][1]["read"]);

    // The write ends with its result: what went out, and that the relay confirmed it.
    ASSERT_TRUE(term.wait_for(program_message(msg::CURVE_WRITTEN) + " 5" + program_message(msg::CURVE_FRAMES) +
                                  " 1040" + program_message(msg::CURVE_BYTES),
                              10))
        << screen_text(term);
    EXPECT_NE(screen_text(term).find(program_message(msg::CURVE_CONFIRMED)), std::string::npos) << screen_text(term);
    term.send_keys({"Enter"});
    // Back in the main menu, which still leads out.
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 10));
    term.send_keys({"Escape"});
    ASSERT_TRUE(term.wait_for(program_message(msg::LEAVE_QUESTION), 10)) << screen_text(term);  // leave Telvara?
    term.send_keys({"S"});
    ASSERT_TRUE(term.wait_dead(10)) << screen_text(term);
}

TEST(CurvesInATerminal, CommandsGoToTheRelayAndARefusalShows558) {
    CurveSuite s;
    SimProcess sim(s.suite.suite() + "/COM1", {"--relay", "1", "--no-drift", "--curve-group", "K", "--command", "B"});
    ASSERT_TRUE(sim.running());
    TmuxSession term(binary("curve_catalogue_program") + " 1234 4", s.suite.module());
    reach_main_menu(term);

    // The commands pull-down: the reset with its built payload, taken by the relay. The bar
    // keeps its place between choices, and the pull-down its last item.
    press(term, "Right", program_message(msg::MAIN_COMMANDS + 1));
    press(term, "Enter", device_message(device_msg::RESET_TITLE + 1));
    term.send_keys({"Enter"});
    ASSERT_TRUE(wait_until([&] { return !received(sim, 'O', 'B').empty(); }, 10)) << screen_text(term);
    auto reset = received(sim, 'O', 'B');
    EXPECT_EQ(reset[0].bytes[2], 1);  // to the relay in use
    ASSERT_EQ(reset[0].bytes.size(), 12u);
    EXPECT_EQ(reset[0].bytes[9], RESET_PAYLOAD[0]);
    EXPECT_EQ(reset[0].bytes[10], RESET_PAYLOAD[1]);

    // The test trip asks first; the relay refuses it and the program says so.
    press(term, "Enter", device_message(device_msg::RESET_TITLE + 1));
    press(term, "Down", device_message(device_msg::SYNC_TITLE + 1));
    press(term, "Down", device_message(device_msg::TEST_TRIP_TITLE + 1));
    press(term, "Enter", program_message(msg::CONFIRM_OPERATION));
    term.send_keys({"S"});
    ASSERT_TRUE(term.wait_for(program_message(msg::RELAY_COMMAND_REFUSED), 10))
        << screen_text(term) << read_file(sim.log_path());
    auto trip = received(sim, 'O', 'X');
    ASSERT_EQ(trip.size(), 1u);
    EXPECT_EQ(trip[0].bytes[9], TEST_TRIP_PAYLOAD[0]);
    term.send_keys({"Enter"});

    // The time goes to every relay: family 0, unit 0, and no reply is awaited.
    press(term, "Enter", device_message(device_msg::TEST_TRIP_TITLE + 1));
    press(term, "Up", device_message(device_msg::SYNC_TITLE + 1));
    term.send_keys({"Enter"});
    ASSERT_TRUE(wait_until([&] { return !received(sim, 'O', 'S').empty(); }, 10)) << screen_text(term);
    auto sync = received(sim, 'O', 'S');
    EXPECT_EQ(sync[0].bytes[1], 0);
    EXPECT_EQ(sync[0].bytes[2], 0);
    EXPECT_EQ(std::string(sync[0].bytes.begin() + 9, sync[0].bytes.end() - 1),
              std::string(std::begin(SYNC_PAYLOAD), std::end(SYNC_PAYLOAD)));
    // Back on the bar with no error window: nothing waited for a reply.
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_COMMANDS + 1), 10)) << screen_text(term);
    EXPECT_EQ(screen_text(term).find(program_message(msg::LINK_NO_REPLY)), std::string::npos);

    // Each command is one entry of the journal, with what the relay answered; the access code
    // that went ahead of them is none, and its word is nowhere.
    CliRun listed =
        run_cli(s.suite.suite(), {"--suite", s.suite.suite(), "--language", "I", "journal", "--format", "json"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    nlohmann::json entries = nlohmann::json::parse(listed.output);
    ASSERT_EQ(entries.size(), 3u) << listed.output;
    const char* whats[] = {"B", "X", "S"};
    const char* statuses[] = {"done", "failed", "done"};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(entries[k]["kind"], "command");
        EXPECT_EQ(entries[k]["what"], whats[k]);
        EXPECT_EQ(entries[k]["status"], statuses[k]) << entries[k].dump();
    }
    EXPECT_EQ(listed.output.find("1234"), std::string::npos);
}

}  // namespace
