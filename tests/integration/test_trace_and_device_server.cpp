// The real program against the relay simulator with its frame trace on (TELVARA_TRACE): the trace
// holds the frames of the simulator's own log, byte for byte, with the access code masked; and the
// same journey through a TCP serial device server (Debian's ser2net on the loopback interface),
// the suite's COM1 a text file that names it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/main_menu.h"
#include "message_names.h"
#include "settings/screens/settings_menu.h"
#include "support/journey.h"
#include "support/paths.h"
#include "support/ser2net.h"

using namespace testing_support;

namespace {

// A line of a trace or of the simulator's log: its tag and its bytes (-1 for a masked byte).
struct Logged {
    std::string tag;
    std::vector<int> bytes;
};

std::vector<Logged> read_log(const std::string& path) {
    std::vector<Logged> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string time;
        Logged l;
        if (!(words >> time >> l.tag)) continue;
        for (std::string b; words >> b;) {
            if (b == "**")
                l.bytes.push_back(-1);
            else if (b.size() == 2 && std::isxdigit(static_cast<unsigned char>(b[0])))
                l.bytes.push_back(std::stoi(b, nullptr, 16));
            else
                break;
        }
        lines.push_back(l);
    }
    return lines;
}

// The frames on the line as the program saw them (TX sent, RX received), from either side.
std::vector<Logged> line_frames(const std::vector<Logged>& log, bool relay_side) {
    std::vector<Logged> frames;
    for (const auto& l : log) {
        if (l.tag != "TX" && l.tag != "RX") continue;
        Logged f = l;
        if (relay_side) f.tag = l.tag == "TX" ? "RX" : "TX";
        frames.push_back(f);
    }
    return frames;
}

enum class End { exit_item, signal };

// One run of the program: relay 1 identified, the protection group read, and (when `write`) its
// first value changed to 25 and written, verified by the read-back; then the exit item and the
// hand-back, or SIGTERM at the key wait.
void journey(const LaunchRecordingSuite& suite, const std::string& trace, bool write, End end = End::exit_item) {
    TmuxSession term("env TELVARA_TRACE=" + shell_quote(trace) + " " + shell_quote(binary("telvara")) + " 1234 4",
                     suite.suite().module());
    auto screen = [&term] {
        std::string s;
        for (auto& r : term.screen()) s += r + "\n";
        return s;
    };
    ASSERT_TRUE(term.wait_for(program_message(msg::RELAY_NUMBER_PROMPT), 10)) << screen();
    term.send_keys({"1", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 15)) << "no main menu\n" << screen();
    term.send_keys({hot_key(msg::MAIN_SETTINGS)});
    ASSERT_TRUE(term.wait_for(device_message(device_msg::PROTECTION_TITLE), 5));
    ASSERT_TRUE(term.wait_for(device_message(device_msg::GENERAL_TITLE), 5));
    term.send_keys({"Down", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::SETTINGS_BACK), 10)) << "no settings menu\n" << screen();
    std::string label = device_message(device_msg::PHASE_PICKUP);
    ASSERT_TRUE(wait_value(term, label, "15.00", 10)) << screen();
    if (write) {
        term.send_keys({hot_key(msg::SETTINGS_EDIT)});
        ASSERT_TRUE(term.wait_for(program_message(msg::FORM_KEYS), 5)) << screen();
        term.send_keys({"25", "F10"});
        ASSERT_TRUE(wait_gone(term, program_message(msg::FORM_KEYS), 5));
        ASSERT_TRUE(wait_value(term, label, "25.00", 5)) << screen();
        term.send_keys({hot_key(msg::SETTINGS_RELAY)});
        ASSERT_TRUE(term.wait_for(program_message(msg::SETTINGS_WRITE), 5));
        term.send_keys({hot_key(msg::SETTINGS_WRITE)});
        ASSERT_TRUE(term.wait_for(program_message(msg::CONFIRM_OPERATION), 5)) << screen();
        term.send_keys({"S"});
        ASSERT_TRUE(term.wait_for(program_message(msg::VERIFIED) + " 17", 15)) << screen();
    }
    if (end == End::signal) {
        ASSERT_EQ(kill(term.pid(), SIGTERM), 0);
        ASSERT_TRUE(term.wait_dead(10)) << screen();
        EXPECT_EQ(term.exit_status(), 128 + SIGTERM);
        return;
    }
    term.send_keys({hot_key(msg::SETTINGS_BACK)});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 5)) << screen();
    term.send_keys({hot_key(msg::MAIN_EXIT)});
    ASSERT_TRUE(term.wait_for(program_message(msg::LEAVE_QUESTION), 5)) << screen();
    term.send_keys({"S"});
    ASSERT_TRUE(wait_file(suite.launch_record(), 10)) << "no hand-back\n" << screen();
}

// The trace and the simulator's log hold the same frames in the same order, each from its own
// side, byte for byte; the only bytes the trace leaves out are the access code's.
void expect_same_frames(const std::string& trace, const SimProcess& sim, bool access_code_sent) {
    auto traced = line_frames(read_log(trace), false);
    auto logged = line_frames(read_log(sim.log_path()), true);
    ASSERT_FALSE(traced.empty());
    ASSERT_EQ(traced.size(), logged.size());
    size_t masked_frames = 0;
    for (size_t i = 0; i < traced.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(traced[i].tag, logged[i].tag);
        ASSERT_EQ(traced[i].bytes.size(), logged[i].bytes.size());
        bool masked = false;
        for (size_t b = 0; b < traced[i].bytes.size(); ++b) {
            if (traced[i].bytes[b] < 0) {
                masked = true;
                EXPECT_GE(b, 9u) << "a header byte masked";
                continue;
            }
            EXPECT_EQ(traced[i].bytes[b], logged[i].bytes[b]) << "byte " << b;
        }
        if (masked) {
            ++masked_frames;
            EXPECT_EQ(logged[i].bytes[5], 'O');
            EXPECT_EQ(logged[i].bytes[6], 'Z');
        }
    }
    EXPECT_EQ(masked_frames, access_code_sent ? 1u : 0u);
    // 1234, the full-access word, as the code's bytes: nowhere in the trace.
    EXPECT_EQ(read_file(trace).find("D2 04 00 00"), std::string::npos);
}

TEST(TraceAndDeviceServer, TheTraceOfAReadHoldsTheSimulatorsFrames) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    std::string trace = suite.suite().suite() + "/read.trace";
    ASSERT_NO_FATAL_FAILURE(journey(suite, trace, false));
    ASSERT_NO_FATAL_FAILURE(expect_same_frames(trace, sim, false));
    // Identification ("D") and the protection group ("P"), each a request and its reply.
    EXPECT_EQ(frames(sim, "RX", 'A', 'L').size(), 2u);
}

// A termination signal at a key wait ends the run with the trace written out to its last frame.
TEST(TraceAndDeviceServer, ARunEndedBySignalLeavesTheWholeTrace) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    std::string trace = suite.suite().suite() + "/signal.trace";
    ASSERT_NO_FATAL_FAILURE(journey(suite, trace, false, End::signal));
    ASSERT_NO_FATAL_FAILURE(expect_same_frames(trace, sim, false));
}

// A trace that cannot be written (a device that is always full) is told on the screen when it
// stops, once, and on the error output at the end; the run goes on untraced.
TEST(TraceAndDeviceServer, ATraceThatCannotBeWrittenIsToldWhenItStopsAndAtTheEnd) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    TmuxSession term("env TELVARA_TRACE=/dev/full " + shell_quote(binary("telvara")) + " 1234 4",
                     suite.suite().module());
    auto screen = [&term] {
        std::string s;
        for (auto& r : term.screen()) s += r + "\n";
        return s;
    };
    ASSERT_TRUE(term.wait_for(program_message(msg::RELAY_NUMBER_PROMPT), 10)) << screen();
    term.send_keys({"1", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 15)) << screen();
    // The identification's lines are written out at the first wait for the line once they are
    // 0.2 s old: the group read, a moment later, is where the trace stops.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    term.send_keys({hot_key(msg::MAIN_SETTINGS)});
    ASSERT_TRUE(term.wait_for(device_message(device_msg::GENERAL_TITLE), 5));
    term.send_keys({"Down", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::TRACE_FAILED), 10)) << screen();
    EXPECT_TRUE(term.wait_for("/dev/full: No space left on device", 2)) << screen();
    term.send_keys({"Enter"});
    ASSERT_TRUE(wait_value(term, device_message(device_msg::PHASE_PICKUP), "15.00", 10)) << screen();
    // Told once: another read says nothing more of it.
    term.send_keys({hot_key(msg::SETTINGS_BACK)});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 5)) << screen();
    term.send_keys({hot_key(msg::MAIN_SETTINGS)});
    ASSERT_TRUE(term.wait_for(device_message(device_msg::GENERAL_TITLE), 5));
    term.send_keys({"Down", "Enter"});
    ASSERT_TRUE(term.wait_for(program_message(msg::SETTINGS_BACK), 10)) << screen();
    EXPECT_FALSE(term.wait_for(program_message(msg::TRACE_FAILED), 1)) << screen();
    term.send_keys({hot_key(msg::SETTINGS_BACK)});
    ASSERT_TRUE(term.wait_for(program_message(msg::MAIN_EXIT), 5)) << screen();
    term.send_keys({hot_key(msg::MAIN_EXIT)});
    ASSERT_TRUE(term.wait_for(program_message(msg::LEAVE_QUESTION), 5)) << screen();
    term.send_keys({"S"});
    ASSERT_TRUE(term.wait_for("telvara: the trace /dev/full could not be written whole: No space left on device", 10))
        << screen();
}

TEST(TraceAndDeviceServer, ThroughSer2netIdentifyReadAndWriteFromAComTextFile) {
    if (!Ser2net::installed()) GTEST_SKIP() << "ser2net is not installed (scripts/setup installs it)";
    LaunchRecordingSuite suite(false);
    std::string line = suite.suite().suite() + "/line";
    SimProcess sim(line, {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    Ser2net server(line);
    ASSERT_TRUE(server.running()) << server.output();
    write_file(suite.com1(), server.spec() + "\n");
    std::string trace = suite.suite().suite() + "/write.trace";
    ASSERT_NO_FATAL_FAILURE(journey(suite, trace, true)) << server.output();
    // The write went to the relay through the server: "P" item 0 as 250 tenths.
    auto e = frames(sim, "RX", 'A', 'E');
    ASSERT_EQ(e.size(), 1u);
    ASSERT_GE(e[0].bytes.size(), 15u);
    EXPECT_EQ(e[0].bytes[13], 250);
    EXPECT_EQ(e[0].bytes[14], 0);
    EXPECT_EQ(frames(sim, "RX", 'O', 'Z').size(), 1u);
    ASSERT_NO_FATAL_FAILURE(expect_same_frames(trace, sim, true));
}

}  // namespace
