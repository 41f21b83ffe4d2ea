// Whole journeys of the real program in a real terminal (tmux), as a user makes them: offline
// and on a direct line to the relay simulator, from the launcher's start to its hand-back.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "app/main_menu.h"
#include "message_names.h"
#include "settings/screens/settings_menu.h"
#include "support/journey.h"
#include "support/paths.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

// Device messages: group titles and item labels.
constexpr int P_LABELS = 17;
constexpr int CHANNELS = 5;

std::string program() { return binary("telvara"); }

std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The file as the program holds its settings: the header and the blocks of "G" (48 bytes) and
// "P" (54 bytes) in the selection's order.
constexpr size_t FILE_SIZE = 48 + 48 + 54;
constexpr size_t P_BLOCK = 48 + 48;

float p_item0_in(const std::string& file) {
    float f = 0;
    if (file.size() >= P_BLOCK + 4) std::memcpy(&f, file.data() + P_BLOCK, 4);
    return f;
}

// One run of the program in a terminal, with the steps a user takes in it.
class ProgramRun {
public:
    ProgramRun(const LaunchRecordingSuite& suite, const std::string& arguments)
        : suite_(suite), term_(program() + " " + arguments, suite.suite().module()) {
        socket_.path = term_.pane_format("#{socket_path}");
    }
    TmuxSession& term() { return term_; }
    std::string p_label() const { return device_message(device_msg::PHASE_PICKUP); }

    // Direct line: the relay number dialog.
    void relay_number(const std::string& number) {
        ASSERT_TRUE(term_.wait_for(program_message(msg::RELAY_NUMBER_PROMPT), 10)) << "no relay number dialog";
        term_.send_keys({number, "Enter"});
        main_menu();
    }
    // Offline: the model list.
    void pick_model(const std::string& name) {
        ASSERT_TRUE(term_.wait_for(name, 10)) << "no model list";
        term_.send_keys({"Enter"});  // the first name of the list
        main_menu();
    }
    void main_menu() { ASSERT_TRUE(term_.wait_for(program_message(msg::MAIN_EXIT), 15)) << "no main menu"; }
    // Main menu > settings > "P": the settings menu of the group.
    void open_protection_settings() {
        term_.send_keys({hot_key(msg::MAIN_SETTINGS)});
        ASSERT_TRUE(term_.wait_for(device_message(device_msg::PROTECTION_TITLE), 5));
        ASSERT_TRUE(term_.wait_for(device_message(device_msg::GENERAL_TITLE), 5));
        term_.send_keys({"Down", "Enter"});  // "G" comes first in the model's selection
        ASSERT_TRUE(term_.wait_for(program_message(msg::SETTINGS_BACK), 10)) << "no settings menu";
        ASSERT_TRUE(term_.wait_for(p_label(), 5));
    }
    // Edit > the first field takes `typed` > F10: the menu shows `shown` beside the label.
    void edit_first_value(const std::string& typed, const std::string& shown) {
        term_.send_keys({hot_key(msg::SETTINGS_EDIT)});
        ASSERT_TRUE(term_.wait_for(program_message(msg::FORM_KEYS), 5)) << "no settings form";
        term_.send_keys({typed, "F10"});
        ASSERT_TRUE(wait_gone(term_, program_message(msg::FORM_KEYS), 5)) << "the form stayed";
        ASSERT_TRUE(wait_value(term_, p_label(), shown, 5)) << screen_text();
    }
    // File > Save, the name dialog: the file appears in ajs/.
    void save_as(const std::string& name, const std::string& file_name) {
        menu(msg::SETTINGS_FILE, msg::SETTINGS_SAVE);
        ASSERT_TRUE(term_.wait_for(program_message(msg::SETTINGS_FILE_PROMPT), 5)) << "no name dialog";
        term_.send_keys({name, "Enter"});
        ASSERT_TRUE(wait_file(suite_.settings_dir() + "/" + file_name, 5)) << "not saved";
        ASSERT_TRUE(wait_gone(term_, program_message(msg::SETTINGS_FILE_PROMPT), 5));
    }
    // File > Load, the file list: `file_name` is picked.
    void load(const std::string& file_name) {
        menu(msg::SETTINGS_FILE, msg::SETTINGS_LOAD);
        ASSERT_TRUE(term_.wait_for(file_name, 5)) << "the file is not offered";
        term_.send_keys({"Enter"});
    }
    // Relay > Write, answered yes. (The screen is next brought up to date when the exchange
    // is over, so the question's going tells nothing here.)
    void write_to_relay() {
        menu(msg::SETTINGS_RELAY, msg::SETTINGS_WRITE);
        ASSERT_TRUE(term_.wait_for(program_message(msg::CONFIRM_OPERATION), 5)) << "no confirmation";
        term_.send_keys({"S"});
    }
    // A bar entry and an entry of its pull-down, by their hot keys.
    void menu(int head, int entry) {
        term_.send_keys({hot_key(head)});
        ASSERT_TRUE(term_.wait_for(program_message(entry), 5));
        term_.send_keys({hot_key(entry)});
    }
    // The values of the group "P" as the settings menu shows them.
    std::vector<std::string> p_values() const {
        std::vector<std::string> v;
        auto rows = term_.screen();
        for (int i = 0; i < P_LABELS; ++i)
            v.push_back(value_beside(rows, device_message(device_msg::PHASE_PICKUP + i)).value_or("?"));
        return v;
    }
    std::string screen_text() const {
        std::string s;
        for (auto& r : term_.screen()) s += r + "\n";
        return s;
    }

private:
    // The tmux server leaves its socket file behind when it is killed: removed once the session
    // (destroyed first, being declared after it) has killed its server.
    struct SocketFile {
        std::string path;
        ~SocketFile() {
            if (!path.empty()) unlink(path.c_str());
        }
    };
    const LaunchRecordingSuite& suite_;
    SocketFile socket_;
    TmuxSession term_;
};

TEST(Journeys, OfflineAnEditedValueIsSavedAndComesBackInTheNextRun) {
    LaunchRecordingSuite suite(true);
    {
        ProgramRun run(suite, "1234 1");
        ASSERT_NO_FATAL_FAILURE(run.pick_model("KVX1*0*A"));
        ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
        // Offline the group starts from its defaults.
        EXPECT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 5));
        ASSERT_NO_FATAL_FAILURE(run.edit_first_value("42.5", "42.50"));
        ASSERT_NO_FATAL_FAILURE(run.save_as("ofl", "ofl.AJS"));
        run.term().send_keys({hot_key(msg::SETTINGS_BACK)});
        ASSERT_NO_FATAL_FAILURE(run.main_menu());
        // Saved, so nothing would be lost: leaving asks only whether to leave.
        run.term().send_keys({hot_key(msg::MAIN_EXIT)});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::LEAVE_QUESTION), 5)) << run.screen_text();
        run.term().send_keys({"S"});
        ASSERT_TRUE(wait_file(suite.launch_record(), 10)) << "no hand-back";
        EXPECT_EQ(read_file(suite.launch_record()), "kovel.exe\n1234\n1\n" + suite.suite().suite() + "\n");
    }
    // The file: the title, the model, every settings group of the model.
    std::string file = read_file(suite.settings_dir() + "/ofl.AJS");
    ASSERT_EQ(file.size(), FILE_SIZE);
    EXPECT_STREQ(file.c_str(), "Telvara 3.0");
    EXPECT_STREQ(file.c_str() + 15, "KVX1*0*A");
    EXPECT_EQ(p_item0_in(file), 42.5f);

    unlink(suite.launch_record().c_str());
    ProgramRun again(suite, "1234 1");
    ASSERT_NO_FATAL_FAILURE(again.pick_model("KVX1*0*A"));
    ASSERT_NO_FATAL_FAILURE(again.open_protection_settings());
    ASSERT_TRUE(wait_value(again.term(), again.p_label(), "15.00", 5)) << "a new run starts from the defaults";
    ASSERT_NO_FATAL_FAILURE(again.load("ofl.AJS"));
    EXPECT_TRUE(wait_value(again.term(), again.p_label(), "42.50", 5)) << again.screen_text();
}

TEST(Journeys, DirectLineAValueIsWrittenReadBackSavedAndLoaded) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    // Read from the relay on entry: item 0 is 150 tenths there.
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10)) << run.screen_text();
    EXPECT_EQ(frames(sim, "RX", 'A', 'L').size(), 2u);  // "D" at identification, then "P"

    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("25", "25.00"));
    EXPECT_TRUE(frames(sim, "RX", 'A', 'E').empty()) << "the form alone sends nothing";
    ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
    ASSERT_TRUE(wait_until([&] { return !frames(sim, "TX", 'A', 'E').empty(); }, 10)) << "no write answered";
    ASSERT_TRUE(wait_gone(run.term(), program_message(msg::CONFIRM_OPERATION), 5));
    // The write is read back and found as sent.
    ASSERT_TRUE(run.term().wait_for(program_message(msg::VERIFIED) + " 17", 10)) << run.screen_text();

    // On the line: the access code broadcast (family 0, unit 0, the full-access word 1234 as a
    // 32-bit number), then, at least 15 ticks later, the write of "P" with item 0 in tenths.
    auto z = frames(sim, "RX", 'O', 'Z');
    auto e = frames(sim, "RX", 'A', 'E');
    ASSERT_EQ(z.size(), 1u);
    ASSERT_EQ(e.size(), 1u);
    ASSERT_GE(z[0].bytes.size(), 14u);
    EXPECT_EQ(z[0].bytes[1], 0);
    EXPECT_EQ(z[0].bytes[2], 0);
    EXPECT_EQ(std::vector<unsigned char>(z[0].bytes.begin() + 9, z[0].bytes.begin() + 13),
              (std::vector<unsigned char>{0xD2, 0x04, 0x00, 0x00}));
    EXPECT_GE(e[0].time - z[0].time, 14 / 18.2 - 0.05) << "the write did not wait for the access code";
    auto reply = frames(sim, "TX", 'A', 'E');
    ASSERT_GE(e[0].bytes.size(), 15u);
    EXPECT_EQ(e[0].bytes[1], 14);  // family
    EXPECT_EQ(e[0].bytes[2], 1);   // relay 1
    EXPECT_EQ(e[0].bytes[9], 'P');
    EXPECT_EQ(std::vector<unsigned char>(e[0].bytes.begin() + 10, e[0].bytes.begin() + 15),
              (std::vector<unsigned char>{0xFF, 0xFF, 0x80, 250, 0}));
    // Every other value goes back in the form the relay sent it in on entry; the read-back
    // follows the write.
    auto read = frames(sim, "TX", 'A', 'L');
    ASSERT_EQ(read.size(), 3u);
    EXPECT_GT(read[2].time, reply[0].time);
    std::vector<unsigned char> expected(read[1].bytes.begin() + 13, read[1].bytes.end() - 1);
    ASSERT_GE(expected.size(), 2u);
    expected[0] = 250;
    expected[1] = 0;
    EXPECT_EQ(std::vector<unsigned char>(e[0].bytes.begin() + 13, e[0].bytes.end() - 1), expected);
    ASSERT_GE(reply[0].bytes.size(), 10u);
    EXPECT_EQ(reply[0].bytes[9], 0) << "the relay refused the write";

    // Changed on screen only, then read back: asked first, the relay's value returns.
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("40", "40.00"));
    run.menu(msg::SETTINGS_RELAY, msg::SETTINGS_READ);
    ASSERT_TRUE(run.term().wait_for(program_message(msg::READ_OVER_THEM), 5)) << run.screen_text();
    run.term().send_keys({"S"});
    EXPECT_TRUE(wait_value(run.term(), run.p_label(), "25.00", 10)) << run.screen_text();
    EXPECT_EQ(frames(sim, "RX", 'A', 'L').size(), 4u);

    // Saved under a name, changed again, loaded: the saved value returns.
    ASSERT_NO_FATAL_FAILURE(run.save_as("rele1", "rele1.AJS"));
    std::string file = read_file(suite.settings_dir() + "/rele1.AJS");
    ASSERT_EQ(file.size(), FILE_SIZE);
    EXPECT_STREQ(file.c_str() + 15, "KVX1201A");  // the relay's own model name
    EXPECT_EQ(p_item0_in(file), 25.0f);
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("60", "60.00"));
    ASSERT_NO_FATAL_FAILURE(run.load("rele1.AJS"));
    EXPECT_TRUE(wait_value(run.term(), run.p_label(), "25.00", 5)) << run.screen_text();
    // Loading and saving never write to the relay.
    EXPECT_EQ(frames(sim, "RX", 'A', 'E').size(), 1u);
}

TEST(Journeys, SettingsPreparedOfflineAreLoadedAndWrittenToTheRelay) {
    LaunchRecordingSuite suite(true);
    {
        ProgramRun offline(suite, "1234 1");
        ASSERT_NO_FATAL_FAILURE(offline.pick_model("KVX1*0*A"));
        ASSERT_NO_FATAL_FAILURE(offline.open_protection_settings());
        ASSERT_NO_FATAL_FAILURE(offline.edit_first_value("37.5", "37.50"));
        ASSERT_NO_FATAL_FAILURE(offline.save_as("PREP", "PREP.AJS"));
    }
    // The relay's model KVX1201A matches the file's KVX1*0*A by the wildcard rule.
    unlink(suite.com1().c_str());
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10));
    ASSERT_NO_FATAL_FAILURE(run.load("PREP.AJS"));
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "37.50", 5)) << run.screen_text();
    ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
    ASSERT_TRUE(wait_until([&] { return !frames(sim, "TX", 'A', 'E').empty(); }, 10)) << "no write answered";
    auto e = frames(sim, "RX", 'A', 'E');
    ASSERT_EQ(e.size(), 1u);
    ASSERT_GE(e[0].bytes.size(), 15u);
    EXPECT_EQ(e[0].bytes[13] | e[0].bytes[14] << 8, 375);  // 37.5 in tenths
    // The relay holds it now: the read-back found it, and so does a read.
    ASSERT_TRUE(run.term().wait_for(program_message(msg::VERIFIED), 10)) << run.screen_text();
    run.menu(msg::SETTINGS_RELAY, msg::SETTINGS_READ);
    ASSERT_TRUE(wait_until([&] { return frames(sim, "TX", 'A', 'L').size() == 4; }, 10));
    EXPECT_TRUE(wait_value(run.term(), run.p_label(), "37.50", 5));
    auto read = frames(sim, "TX", 'A', 'L');
    EXPECT_EQ(read[2].bytes[13] | read[2].bytes[14] << 8, 375);
    EXPECT_EQ(read[3].bytes[13] | read[3].bytes[14] << 8, 375);
}

TEST(Journeys, AnElementSwitchedOnWithTheBitEditorIsShownAndWrittenAsTheRelaysIndex) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    const std::string element = device_message(device_msg::PHASE_PICKUP + 5);  // one of eight, index 0 on the relay
    ASSERT_TRUE(wait_value(run.term(), element, device_message(device_msg::OUT_OF_SERVICE), 10)) << run.screen_text();

    // Onto the field: its bit editor opens; the button above the current one is taken.
    run.term().send_keys({hot_key(msg::SETTINGS_EDIT)});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::FORM_KEYS), 5));
    run.term().send_keys({"Down", "Down", "Down", "Down", "Down"});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::BIT_EDITOR_KEYS_ONE_BYTE), 5)) << run.screen_text();
    run.term().send_keys({"Up", "Space", "F10"});
    ASSERT_TRUE(wait_gone(run.term(), program_message(msg::BIT_EDITOR_KEYS_ONE_BYTE), 5));
    run.term().send_keys({"F10"});
    ASSERT_TRUE(wait_gone(run.term(), program_message(msg::FORM_KEYS), 5));
    // The shorter text stands alone where the longer one was.
    EXPECT_TRUE(wait_value(run.term(), element, device_message(device_msg::IN_SERVICE), 5)) << run.screen_text();

    ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
    ASSERT_TRUE(wait_until([&] { return !frames(sim, "TX", 'A', 'E').empty(); }, 10)) << "no write answered";
    auto e = frames(sim, "RX", 'A', 'E');
    ASSERT_EQ(e.size(), 1u);
    ASSERT_GE(e[0].bytes.size(), 25u);
    EXPECT_EQ(e[0].bytes[23] | e[0].bytes[24] << 8, 1);  // item 5, after five 2-byte items
    ASSERT_TRUE(run.term().wait_for(program_message(msg::VERIFIED), 10)) << run.screen_text();
    run.menu(msg::SETTINGS_RELAY, msg::SETTINGS_READ);
    ASSERT_TRUE(wait_until([&] { return frames(sim, "TX", 'A', 'L').size() == 4; }, 10));
    EXPECT_TRUE(wait_value(run.term(), element, device_message(device_msg::IN_SERVICE), 5)) << run.screen_text();
}

// The lines of the simulator's log from the write of "P" on: the write, its reply, the read-back
// and the relay's answer to it, in that order.
std::vector<SimLogLine> write_and_read_back(const SimProcess& sim) {
    std::vector<SimLogLine> out;
    for (const SimLogLine& l : sim.log()) {
        // Requests name the group in their first data byte; replies open with the status.
        if (l.bytes.size() < 10 || l.bytes[5] != 'A' || (l.what == "RX" && l.bytes[9] != 'P')) continue;
        if (out.empty() && !(l.what == "RX" && l.bytes[6] == 'E')) continue;
        out.push_back(l);
    }
    return out;
}

TEST(Journeys, AWriteIsReadBackAndVerifiedOnTheScreen) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10));
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("20.5", "20.50"));
    // The title line counts the value not yet on the relay; the question lists it, old and new.
    EXPECT_TRUE(run.term().wait_for("1 valor " + program_message(msg::NOT_ON_RELAY), 5)) << run.screen_text();
    // The value itself carries the mark, which a screen without colours shows too.
    EXPECT_TRUE(marked_beside(run.term().screen(), run.p_label())) << run.screen_text();
    run.menu(msg::SETTINGS_RELAY, msg::SETTINGS_WRITE);
    ASSERT_TRUE(run.term().wait_for(program_message(msg::CONFIRM_OPERATION), 5));
    EXPECT_TRUE(run.term().wait_for(trimmed(run.p_label()), 1));
    EXPECT_TRUE(run.term().wait_for("15.00 -> 20.50", 1)) << run.screen_text();
    run.term().send_keys({"S"});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::VERIFIED) + " 17", 10)) << run.screen_text();
    EXPECT_TRUE(wait_gone(run.term(), program_message(msg::NOT_ON_RELAY), 5)) << "still marked: " << run.screen_text();
    EXPECT_FALSE(marked_beside(run.term().screen(), run.p_label())) << run.screen_text();

    // The log holds the write (20.5 A as 205 tenths), its reply, then the read-back and the
    // relay's answer with the value it stored.
    std::vector<SimLogLine> lines = write_and_read_back(sim);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].what + char(lines[0].bytes[6]), "RXE");
    EXPECT_EQ(lines[0].bytes[13] | lines[0].bytes[14] << 8, 205);
    EXPECT_EQ(lines[1].what + char(lines[1].bytes[6]), "TXE");
    EXPECT_EQ(lines[2].what + char(lines[2].bytes[6]), "RXL");
    EXPECT_EQ(lines[3].what + char(lines[3].bytes[6]), "TXL");
    EXPECT_EQ(lines[3].bytes[13] | lines[3].bytes[14] << 8, 205);
}

TEST(Journeys, ARelayThatStoresAnotherValueIsNamedByTheReadBack) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1", "--store-off", "0"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10));
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("20.5", "20.50"));
    ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
    // The list of what differs: before, sent, read.
    ASSERT_TRUE(run.term().wait_for(program_message(msg::OTHER_VALUES) + " 1", 10)) << run.screen_text();
    EXPECT_TRUE(run.term().wait_for("15.00 / 20.50 / 21.00", 5)) << run.screen_text();
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::OTHER_VALUES) + " 1 (" + trimmed(run.p_label()) + ")", 5))
        << run.screen_text();
    // The value sent stays on screen, marked as not on the relay.
    EXPECT_TRUE(wait_value(run.term(), run.p_label(), "20.50", 5));
    EXPECT_TRUE(run.term().wait_for("1 valor " + program_message(msg::NOT_ON_RELAY), 5)) << run.screen_text();
    std::vector<SimLogLine> lines = write_and_read_back(sim);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].bytes[13] | lines[0].bytes[14] << 8, 205);  // sent
    EXPECT_EQ(lines[3].bytes[13] | lines[3].bytes[14] << 8, 210);  // stored and read back
}

TEST(Journeys, TheMeasurementMonitorFollowsTheRelayUntilAKeyEndsIt) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});  // the channels drift on every read
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    run.term().send_keys({hot_key(msg::MAIN_MEASUREMENTS)});
    ASSERT_TRUE(run.term().wait_for(device_message(device_msg::STATUS_TITLE), 5));
    run.term().send_keys({"Enter"});  // "R", the first measurement group of the model

    std::vector<std::string> labels;
    for (int i = 0; i < CHANNELS; ++i) labels.push_back(device_message(device_msg::PHASE_A_CURRENT + i));
    auto values = [&] {
        auto rows = run.term().screen();
        std::vector<std::string> v;
        for (auto& l : labels) v.push_back(value_beside(rows, l).value_or(""));
        return v;
    };
    ASSERT_TRUE(wait_until([&] { return values()[0] != ""; }, 10)) << run.screen_text();
    // The values move as the relay's channels drift, read after read.
    std::set<std::vector<std::string>> seen = {values()};
    EXPECT_TRUE(wait_until(
        [&] {
            seen.insert(values());
            return seen.size() >= 3;
        },
        15))
        << "the values on screen did not follow the relay";
    EXPECT_GE(frames(sim, "RX", 'A', 'L').size(), 4u);

    // The exit item's own key ends the monitor and goes no further: the menu is still there and
    // opens its settings pull-down.
    run.term().send_keys({hot_key(msg::MAIN_EXIT)});
    ASSERT_TRUE(wait_gone(run.term(), labels[0], 10)) << "the monitor did not end";
    ASSERT_NO_FATAL_FAILURE(run.main_menu());
    run.term().send_keys({hot_key(msg::MAIN_SETTINGS)});
    EXPECT_TRUE(run.term().wait_for(device_message(device_msg::PROTECTION_TITLE), 5)) << run.screen_text();
    EXPECT_EQ(access(suite.launch_record().c_str(), F_OK), -1);
}

TEST(Journeys, AReadOnlyUserWritesNothingAndTheExitItemHandsBack) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "LEER 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10));
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("25", "25.00"));
    run.menu(msg::SETTINGS_RELAY, msg::SETTINGS_WRITE);
    ASSERT_TRUE(run.term().wait_for(program_message(msg::ACCESS_DENIED), 5)) << run.screen_text();
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(run.term(), program_message(msg::ACCESS_DENIED), 5));
    EXPECT_TRUE(frames(sim, "RX", 'O', 'Z').empty()) << "not even the access code goes out";
    EXPECT_TRUE(frames(sim, "RX", 'A', 'E').empty());

    run.term().send_keys({hot_key(msg::SETTINGS_BACK)});
    ASSERT_NO_FATAL_FAILURE(run.main_menu());
    // The value changed and neither written nor saved: leaving asks first; no stays.
    run.term().send_keys({hot_key(msg::MAIN_EXIT)});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::CHANGES_NOT_KEPT), 5)) << run.screen_text();
    run.term().send_keys({"N"});
    ASSERT_TRUE(wait_gone(run.term(), program_message(msg::CHANGES_NOT_KEPT), 5));
    ASSERT_NO_FATAL_FAILURE(run.main_menu());
    EXPECT_EQ(access(suite.launch_record().c_str(), F_OK), -1);
    run.term().send_keys({"Escape"});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::CHANGES_NOT_KEPT), 5)) << run.screen_text();
    run.term().send_keys({"S"});
    ASSERT_TRUE(wait_file(suite.launch_record(), 10)) << "no hand-back";
    // The launcher, from the suite directory, with the two arguments as they came.
    EXPECT_EQ(read_file(suite.launch_record()), "kovel.exe\nLEER\n4\n" + suite.suite().suite() + "\n");
}

TEST(Journeys, ARelaySilentDuringAWriteLeavesTheValuesAndTheProgramUsable) {
    LaunchRecordingSuite suite(false);
    // Requests 1 and 2 read "D" and "P"; the third, the write, gets no answer at all.
    SimProcess sim(suite.com1(), {"--relay", "1", "--fault", "silence@3"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    ASSERT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10));
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("25", "25.00"));
    std::vector<std::string> before = run.p_values();

    ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
    ASSERT_TRUE(run.term().wait_for(program_message(msg::LINK_NO_REPLY), 20)) << run.screen_text();
    ASSERT_EQ(frames(sim, "RX", 'A', 'E').size(), 1u);
    EXPECT_TRUE(frames(sim, "TX", 'A', 'E').empty());
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(wait_gone(run.term(), program_message(msg::LINK_NO_REPLY), 5));
    // The read-back finds that the relay stored nothing, and names the value.
    ASSERT_TRUE(run.term().wait_for(program_message(msg::OTHER_VALUES) + " 1", 10)) << run.screen_text();
    EXPECT_TRUE(run.term().wait_for("15.00 / 25.00 / 15.00", 5)) << run.screen_text();
    EXPECT_EQ(frames(sim, "TX", 'A', 'L').size(), 3u);
    run.term().send_keys({"Enter"});
    ASSERT_TRUE(run.term().wait_for(program_message(msg::OTHER_VALUES) + " 1 (" + trimmed(run.p_label()) + ")", 5))
        << run.screen_text();
    // The values in memory are the ones the user confirmed, untouched by the failed exchange.
    EXPECT_EQ(run.p_values(), before);

    // A read brings the relay's own value back, once the user says to replace the one not sent.
    run.menu(msg::SETTINGS_RELAY, msg::SETTINGS_READ);
    ASSERT_TRUE(run.term().wait_for(program_message(msg::READ_OVER_THEM), 5)) << run.screen_text();
    run.term().send_keys({"S"});
    EXPECT_TRUE(wait_value(run.term(), run.p_label(), "15.00", 10)) << run.screen_text();
    // And the rest of the program works: back to the menu, into the monitor and out.
    run.term().send_keys({hot_key(msg::SETTINGS_BACK)});
    ASSERT_NO_FATAL_FAILURE(run.main_menu());
    run.term().send_keys({hot_key(msg::MAIN_MEASUREMENTS)});
    ASSERT_TRUE(run.term().wait_for(device_message(device_msg::STATUS_TITLE), 5));
    run.term().send_keys({"Enter"});
    std::string channel = device_message(device_msg::PHASE_A_CURRENT);
    EXPECT_TRUE(wait_until([&] { return value_beside(run.term().screen(), channel).value_or("") != ""; }, 10))
        << run.screen_text();
    run.term().send_keys({"Escape"});
    EXPECT_TRUE(wait_gone(run.term(), channel, 10));
    ASSERT_NO_FATAL_FAILURE(run.main_menu());
}

// telvara-cli in the suite of a journey (English texts), run to its end: its status and output.
struct ShellRun {
    int status;
    std::string output;
};
ShellRun shell_program(const LaunchRecordingSuite& suite, const TempDir& work, const std::string& args) {
    std::string out = work / "cli.out";
    std::string cmd = "cd " + shell_quote(work.path()) + " && TELVARA_ACCESS_WORD=1234 " + binary("telvara-cli") +
                      " --suite " + shell_quote(suite.suite().suite()) + " --relay 1 --language I " + args + " >" +
                      shell_quote(out) + " 2>&1 </dev/null";
    int status = std::system(cmd.c_str());
    ShellRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out)};
    unlink(out.c_str());
    return r;
}

// The frames of the relay's log that a write of "P" puts on the line: the access-code broadcast
// and the write itself, from the `first`-th log line on.
std::vector<SimLogLine> write_frames(const SimProcess& sim, size_t first) {
    std::vector<SimLogLine> out;
    std::vector<SimLogLine> lines = sim.received();
    for (size_t i = first; i < lines.size(); ++i) {
        const SimLogLine& l = lines[i];
        if (l.bytes.size() > 9 &&
            ((l.bytes[5] == 'O' && l.bytes[6] == 'Z') || (l.bytes[5] == 'A' && l.bytes[6] == 'E')))
            out.push_back(l);
    }
    return out;
}

TEST(Journeys, TheShellProgramSeesWhatTheScreensWroteAndWritesItAsTheyDo) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1", "--no-drift"});
    ASSERT_TRUE(sim.running());
    TempDir work;
    ShellRun before = shell_program(suite, work, "read --out BEFORE.AJS");
    ASSERT_EQ(before.status, 0) << before.output;
    size_t screens_first = sim.received().size();
    {
        ProgramRun run(suite, "1234 4");
        ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
        ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
        ASSERT_NO_FATAL_FAILURE(run.edit_first_value("20.5", "20.50"));
        run.term().send_keys({hot_key(msg::SETTINGS_RELAY)});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::SETTINGS_WRITE), 5)) << run.screen_text();
        run.term().send_keys({hot_key(msg::SETTINGS_WRITE)});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::CONFIRM_OPERATION), 5)) << run.screen_text();
        run.term().send_keys({"S"});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::VERIFIED) + " 17", 10)) << run.screen_text();
        run.term().send_keys({hot_key(msg::SETTINGS_BACK)});
        ASSERT_NO_FATAL_FAILURE(run.main_menu());
        run.term().send_keys({hot_key(msg::MAIN_EXIT)});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::LEAVE_QUESTION), 5)) << run.screen_text();
        run.term().send_keys({"S"});
        ASSERT_TRUE(wait_file(suite.launch_record(), 10)) << run.screen_text();
    }
    std::vector<SimLogLine> screens = write_frames(sim, screens_first);
    ASSERT_EQ(screens.size(), 2u);

    // The file read before and the relay now differ in the one value the screens wrote.
    ShellRun diff = shell_program(suite, work, "diff BEFORE.AJS");
    EXPECT_EQ(diff.status, 1) << diff.output;
    EXPECT_NE(diff.output.find("P.0 Phase pickup (A): 15.00 -> 20.50"), std::string::npos) << diff.output;
    EXPECT_NE(diff.output.find("Values that differ: 1"), std::string::npos) << diff.output;

    // The same values written by the shell program go on the line as the screens sent them: the
    // access code broadcast, the wait after it, and the write's own frame, byte for byte (forced:
    // the relay holds them already).
    ShellRun after = shell_program(suite, work, "read --out AFTER.AJS");
    ASSERT_EQ(after.status, 0) << after.output;
    size_t shell_first = sim.received().size();
    ShellRun write = shell_program(suite, work, "write --in AFTER.AJS --group P --yes --no-backup --force");
    ASSERT_EQ(write.status, 0) << write.output;
    std::vector<SimLogLine> shell = write_frames(sim, shell_first);
    ASSERT_EQ(shell.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(shell[i].bytes, screens[i].bytes) << i;
    EXPECT_GE(shell[1].time - shell[0].time, 0.7);
    EXPECT_GE(screens[1].time - screens[0].time, 0.7);
}

TEST(Journeys, AWriteOnTheScreensIsJournalledAndTheInformationMenuShowsIt) {
    LaunchRecordingSuite suite(false);
    SimProcess sim(suite.com1(), {"--relay", "1", "--no-drift"});
    ASSERT_TRUE(sim.running());
    TempDir work;
    {
        ProgramRun run(suite, "1234 4");
        ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
        ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
        ASSERT_NO_FATAL_FAILURE(run.edit_first_value("20.5", "20.50"));
        ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
        ASSERT_TRUE(run.term().wait_for(program_message(msg::VERIFIED) + " 17", 10)) << run.screen_text();
        run.term().send_keys({hot_key(msg::SETTINGS_BACK)});
        ASSERT_NO_FATAL_FAILURE(run.main_menu());
        // Information > the journal: the write, newest last, with its outcome.
        run.term().send_keys({hot_key(msg::MAIN_INFORMATION)});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::JOURNAL_ITEM), 5)) << run.screen_text();
        run.term().send_keys({"Enter"});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::JOURNAL_HEADING) + " 1", 5)) << run.screen_text();
        EXPECT_TRUE(run.term().wait_for(
            device_message(device_msg::PROTECTION_TITLE) + ": " + program_message(msg::JOURNAL_STATUS_FIRST), 2))
            << run.screen_text();
        run.term().send_keys({"Enter"});
        ASSERT_TRUE(wait_gone(run.term(), program_message(msg::JOURNAL_HEADING), 5)) << run.screen_text();
        run.term().send_keys({hot_key(msg::MAIN_EXIT)});
        ASSERT_TRUE(run.term().wait_for(program_message(msg::LEAVE_QUESTION), 5)) << run.screen_text();
        run.term().send_keys({"S"});
        ASSERT_TRUE(wait_file(suite.launch_record(), 10)) << run.screen_text();
    }
    // One entry: the screens' program, the line, and the value before, sent and read back.
    ShellRun listed = shell_program(suite, work, "journal --format json");
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_NE(listed.output.find("\"program\": \"telvara\""), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("\"port\": \"COM1\""), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("\"status\": \"verified\""), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("\"before\": \"15.00\",\n        \"sent\": \"20.50\",\n        \"read\": \"20.50\""),
              std::string::npos)
        << listed.output;
    EXPECT_EQ(listed.output.find("\"seq\": 3"), std::string::npos) << "one write, one entry: " << listed.output;
    EXPECT_EQ(shell_program(suite, work, "journal verify").status, 0);
}

TEST(Journeys, AJournalThatCannotBeWrittenKeepsTheScreensWriteOffTheLine) {
    LaunchRecordingSuite suite(false);
    // The journal's place holds a link: it is not followed, and no entry can be written.
    TempDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), (suite.suite().suite() + "/JOURNAL").c_str()), 0);
    SimProcess sim(suite.com1(), {"--relay", "1", "--no-drift"});
    ASSERT_TRUE(sim.running());
    ProgramRun run(suite, "1234 4");
    ASSERT_NO_FATAL_FAILURE(run.relay_number("1"));
    ASSERT_NO_FATAL_FAILURE(run.open_protection_settings());
    size_t first = sim.received().size();
    ASSERT_NO_FATAL_FAILURE(run.edit_first_value("20.5", "20.50"));
    ASSERT_NO_FATAL_FAILURE(run.write_to_relay());
    ASSERT_TRUE(run.term().wait_for(program_message(msg::NOT_JOURNALLED), 10)) << run.screen_text();
    EXPECT_TRUE(run.term().wait_for("JOURNAL", 1)) << run.screen_text();
    EXPECT_TRUE(write_frames(sim, first).empty());
    for (const SimLogLine& l : sim.received())
        EXPECT_NE(l.bytes.size() > 5 ? l.bytes[5] : 0, 'O') << "a command went out";
    unlink((suite.suite().suite() + "/JOURNAL").c_str());
}

}  // namespace
