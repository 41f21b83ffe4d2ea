// A write that says what it will do and proves it did it, the marks of values not yet on the
// relay, and the questions before values are lost, on the headless screen against a relay
// played in the test on a scripted line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "catalogue/records.h"
#include "catalogue/value_origins.h"
#include "kit/headless.h"
#include "link/script_port.h"
#include "model/screens/model_selection.h"
#include "relay/relay_operations.h"
#include "settings/screens/settings_file_dialogs.h"
#include "settings/screens/settings_menu.h"
#include "settings/screens/write_and_verify.h"
#include "settings/write_check.h"
#include "support/paths.h"
#include "support/proto_frames.h"
#include "support/settings_screen.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

// The relay's side of the line for groups "G" and "P", in their wire form: reads hand back what
// it holds, writes store the payload. Its faults: store "P" item 0 one step (0.5 A) higher, drop
// the reply of a write it stored, go silent after the first write frame, refuse writes.
struct TestRelay {
    std::array<uint16_t, 17> p = {150, 10, 20, 1, 100, 0, 40, 50, 30, 50, 30, 0, 0, 0, 0, 0, 0};
    uint16_t g = 50;
    bool store_item0_off = false;
    bool drop_write_reply = false;
    bool silent_from_write = false;
    uint8_t refuse_with = 0;
    int few_items = -1;    // >= 0: a read of "P" carries only its first few items
    std::string requests;  // operation and subcode of every frame, "OZ" for the access code

    void answer(serial::ScriptPort& port, const std::vector<uint8_t>& f) {
        if (f.size() < 10) return;
        char op = char(f[5]), sub = char(f[6]);
        requests += op;
        requests += sub;
        if (f[1] == 0 && f[2] == 0) return;  // a broadcast is never answered
        if (silent) return;
        std::vector<uint8_t> data(f.begin() + 9, f.begin() + 9 + f[7]);
        char code = char(data[0]);
        // Status 0 and the mask asked for, then the items.
        Bytes reply(data.begin(), data.begin() + 4);
        reply[0] = 0;
        if (sub == 'L') {
            if (code == 'P' && few_items >= 0) {
                reply[1] = reply[2] = reply[3] = 0;
                for (int i = 0; i < few_items; ++i) {
                    reply[1 + i / 8] |= uint8_t(0x80 >> (i % 8));
                    reply.push_back(uint8_t(p[size_t(i)])), reply.push_back(uint8_t(p[size_t(i)] >> 8));
                }
            } else if (code == 'P')
                for (uint16_t w : p) reply.push_back(uint8_t(w)), reply.push_back(uint8_t(w >> 8));
            else
                reply.push_back(uint8_t(g)), reply.push_back(uint8_t(g >> 8));
        } else if (sub == 'E') {
            if (silent_from_write) {
                silent = true;
                return;
            }
            if (refuse_with) {
                reply[0] = refuse_with;
            } else if (code == 'P') {
                for (size_t i = 0; i < p.size(); ++i) p[i] = uint16_t(data[4 + 2 * i] | (data[5 + 2 * i] << 8));
                if (store_item0_off) p[0] = uint16_t(p[0] + 5);
            } else {
                g = uint16_t(data[4] | (data[5] << 8));
            }
            if (drop_write_reply) return;
        }
        port.arrive(relay_frame(3, 1, op, sub, reply, 14, 1));
    }
    bool silent = false;
};

float pickup(const GroupRecord& p) {
    float v;
    std::memcpy(&v, p.storage, 4);
    return v;
}
void set_pickup(GroupRecord& p, float v) { std::memcpy(p.storage, &v, 4); }

class SettingsWrite : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        relay.engine = &line.engine;
        relay.relay_number = 1;
        relay.access_level = ACCESS_FULL;
        std::strcpy(relay.access_code, "1234");
        line.port.responder = [this](serial::ScriptPort& port, const std::vector<uint8_t>& f) { fake.answer(port, f); };
        context.relay = &relay;
        context.model = "KVX1201A";
        context.display_kind = 'C';
        context.groups = {find_group('G'), find_group('P')};
        context.files = &files;
        context.relay_copies = &copies;
        context.kept = &kept;
        screen.on_key = [this](kit::HeadlessBackend& s) {
            std::string all;
            for (int r = 0; r < 25; ++r) all += s.text(r) + "\n";
            seen.push_back(all);
        };
    }
    // Reads group "P" as the settings menu does on entry: the relay's copy is taken.
    GroupRecord& read_p() {
        GroupRecord& p = *find_group('P');
        EXPECT_EQ(transfer_group(relay, p, 'L'), 1);
        copies.take(p);
        fake.requests.clear();
        return p;
    }
    // Whether some screen shown at a key wait held `text`.
    bool shown(const std::string& text) const {
        for (const std::string& s : seen)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    // Every key wait keeps the screen in `seen` and the status row in `status`, then runs `then`.
    void record_screens(std::vector<std::string>& status, std::function<void()> then = {}) {
        screen.on_key = [this, &status, then](kit::HeadlessBackend& s) {
            std::string all;
            for (int r = 0; r < 25; ++r) all += s.text(r) + "\n";
            seen.push_back(all);
            status.push_back(s.text(SETTINGS_STATUS_ROW));
            if (then) then();
        };
    }
    // The screen at the last key wait.
    std::string last_screen() const { return seen.empty() ? std::string() : seen.back(); }
    static std::string program(int n) { return text::program_text(n); }

    ScriptedLine line;
    TestRelay fake;
    RelayContext relay;
    SettingsFiles files;
    RelayCopies copies, kept;
    SettingsMenuContext context;
    std::vector<std::string> seen;
};

TEST_F(SettingsWrite, TheQuestionListsWhatChangesOldToNewOrSaysNothingWill) {
    GroupRecord& p = read_p();
    set_pickup(p, 20.5f);
    int16_t ground = 12;
    std::memcpy(p.items[1].value, &ground, 2);
    screen.push_key('n');
    WriteOutcome out = write_and_verify(relay, p, copies);
    EXPECT_EQ(out.line, program(762));
    EXPECT_EQ(fake.requests, "");  // answered no: not even the access code went out
    std::string question = last_screen();
    EXPECT_NE(question.find(program(730)), std::string::npos) << question;
    EXPECT_NE(question.find("Phase pickup (A)              15.00 -> 20.50"), std::string::npos) << question;
    EXPECT_NE(question.find("Ground pickup (x0.1 A)           10 -> 12"), std::string::npos) << question;
    EXPECT_EQ(question.find("Instantaneous delay"), std::string::npos) << "an unchanged value is listed";
    EXPECT_NE(question.find(program(501)), std::string::npos);

    // The relay's copy holds every value: nothing to change, and the question is whether to
    // write anyway.
    copies.take(p);
    seen.clear();
    screen.push_key('n');
    write_and_verify(relay, p, copies);
    question = last_screen();
    EXPECT_NE(question.find(program(731)), std::string::npos) << question;
    EXPECT_NE(question.find(program(732)), std::string::npos) << question;
    EXPECT_EQ(question.find("->"), std::string::npos);
    EXPECT_EQ(fake.requests, "");
}

// The lists of a question put the arrows in one column: the old values right-aligned. Without a
// copy of the relay the read's list gives what is unknown until the read.
TEST_F(SettingsWrite, TheQuestionsListTheirValuesInAlignedColumns) {
    GroupRecord& p = read_p();
    set_pickup(p, 5.5f);
    int16_t earth = 30;
    std::memcpy(p.items[1].value, &earth, 2);
    WriteQuestion q = write_question(p, copies);
    ASSERT_EQ(q.lines.size(), 2u);
    EXPECT_EQ(q.lines[0], "Phase pickup (A)              15.00 -> 5.50");
    EXPECT_EQ(q.lines[1].find(" -> "), q.lines[0].find(" -> ")) << q.lines[1];
    std::vector<std::string> read = read_question_lines(p, copies.copy(p), {});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], "Phase pickup (A)              5.50 -> 15.00");
    EXPECT_EQ(read[1].find(" -> "), read[0].find(" -> "));
    RelayCopies kept;
    kept.take(p);
    set_pickup(p, 7.0f);
    read = read_question_lines(p, {}, kept.copy(p));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], "Phase pickup (A)              7.00 -> " + program(733));
}

// A label as long as the list's label column, or longer, is listed whole: the column widens to
// the longest label (the Spanish catalogue has labels of 30 and 32 characters) where the values
// still fit the list's width.
TEST_F(SettingsWrite, TheQuestionsListEveryLabelWhole) {
    for (const char* name : {"MSJPROGE.CMP", "MSJKVXE.CMP"})
        ASSERT_EQ(symlink(data_file(name).c_str(), (dir / name).c_str()), 0) << name;
    ASSERT_TRUE(text::load_catalogs('E').ok());
    GroupRecord& p = read_p();
    set_pickup(p, 5.5f);
    for (size_t k : {size_t(6), size_t(8)}) {  // the undervoltage and overvoltage delays
        int16_t cycles = 50;
        std::memcpy(p.items[k].value, &cycles, 2);
    }
    for (const std::vector<std::string>& lines :
         {write_question(p, copies).lines, read_question_lines(p, copies.copy(p), {})}) {
        ASSERT_EQ(lines.size(), 3u);
        const size_t items[] = {0, 6, 8};
        for (size_t k = 0; k < lines.size(); ++k) {
            SCOPED_TRACE(k);
            std::string label = item_label_text(p.items[items[k]]);
            EXPECT_EQ(lines[k].substr(0, label.size() + 1), label + " ") << lines[k];
            EXPECT_EQ(lines[k].find(" -> "), lines[0].find(" -> ")) << "the arrows in one column";
            EXPECT_LE(lines[k].size(), size_t(LINE_LIST_WIDTH)) << lines[k];
        }
    }
}

// A value outside its rule (a delay of 60000 ms loaded from a file) is listed in the read's and
// the leave's questions as its bytes make it, never as a wrapped number.
TEST_F(SettingsWrite, TheQuestionsGiveAValueOutsideItsRuleAsItsBytesMakeIt) {
    GroupRecord& p = read_p();
    RelayCopies kept;
    kept.take(p);
    const uint16_t delay = 60000;
    std::memcpy(p.items[2].value, &delay, 2);
    for (const std::vector<std::string>& lines :
         {read_question_lines(p, copies.copy(p), {}, "KVX1201A"), unkept_lines(p, kept.copy(p), "KVX1201A")}) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("60000 (0xEA60)"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("-5536"), std::string::npos) << lines[0];
    }
}

TEST_F(SettingsWrite, AListLongerThanTheWindowScrolls) {
    GroupRecord& p = *find_group('P');
    // Never read: every value of the group is listed, its old value unknown.
    WriteQuestion q = write_question(p, copies);
    ASSERT_EQ(q.lines.size(), 17u);
    EXPECT_NE(q.lines[0].find(program(733) + " -> "), std::string::npos) << q.lines[0];
    screen.push_keys({keys::END, 'n'});
    EXPECT_EQ(ask_yes_no("P", q.heading, q.lines, q.question), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].find("1-8 / 17"), std::string::npos) << seen[0];
    EXPECT_EQ(seen[0].find("Ground curve"), std::string::npos);
    EXPECT_NE(seen[1].find("10-17 / 17"), std::string::npos) << seen[1];
    EXPECT_NE(seen[1].find("Ground curve"), std::string::npos);
}

TEST_F(SettingsWrite, ACleanWriteIsReadBackAndVerified) {
    GroupRecord& p = read_p();
    set_pickup(p, 20.5f);
    EXPECT_EQ(copies.differing_items(p), 1);
    screen.push_key('S');
    WriteOutcome out = write_and_verify(relay, p, copies);
    EXPECT_EQ(out.line, program(734) + "17" + program(735));
    EXPECT_TRUE(out.read_back);
    EXPECT_EQ(fake.requests, "OZAEAL");  // the access code, the write, the read-back
    EXPECT_EQ(fake.p[0], 205);
    EXPECT_FLOAT_EQ(pickup(p), 20.5f);
    EXPECT_EQ(copies.differing_items(p), 0);  // the marks are cleared
}

TEST_F(SettingsWrite, WhatTheRelayHoldsOtherwiseThanSentIsNamedAndStaysMarked) {
    struct Case {
        const char* name;
        void (*fault)(TestRelay&);
        std::string read;   // what the read-back finds for the phase pickup
        bool error_window;  // a refusal shows its message first
    } cases[] = {
        {"stored one step off", [](TestRelay& r) { r.store_item0_off = true; }, "21.00", false},
        {"refused", [](TestRelay& r) { r.refuse_with = 5; }, "15.00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake = TestRelay{};
        GroupRecord& p = read_p();
        set_pickup(p, 20.5f);
        c.fault(fake);
        seen.clear();
        screen.push_key('S');
        if (c.error_window) screen.push_key(' ');
        screen.push_key(' ');  // the list of what differs
        WriteOutcome out = write_and_verify(relay, p, copies);
        EXPECT_EQ(out.line, program(737) + "1 (Phase pickup (A))");
        EXPECT_EQ(fake.requests, "OZAEAL");
        std::string list = last_screen();
        EXPECT_NE(list.find(program(738)), std::string::npos) << list;
        EXPECT_NE(list.find("Phase pickup (A)              15.00 / 20.50 / " + c.read), std::string::npos) << list;
        // The group keeps what was sent; the copy is what the relay holds, so the value is marked.
        EXPECT_FLOAT_EQ(pickup(p), 20.5f);
        EXPECT_EQ(copies.differing_items(p), 1);
        ASSERT_FALSE(copies.copy(p).empty());
        float held;
        std::memcpy(&held, copies.copy(p).data(), 4);
        EXPECT_FLOAT_EQ(held, std::stof(c.read));
    }
}

// Esc while the relay's answer to the write is awaited: the frame went out whole and the relay
// stored it; the read-back finds every value sent, and the line says the user stopped the write
// rather than that it failed.
TEST_F(SettingsWrite, AWriteStoppedWithEscWhoseValuesTheRelayHoldsSaysSo) {
    GroupRecord& p = read_p();
    set_pickup(p, 20.5f);
    fake.drop_write_reply = true;
    line.port.responder = [this](serial::ScriptPort& port, const std::vector<uint8_t>& f) {
        if (f.size() >= 10 && f[6] == 'E') screen.push_keys({keys::ESC, ' '});  // Esc; the stop's message
        fake.answer(port, f);
    };
    screen.push_key('S');
    WriteOutcome out = write_and_verify(relay, p, copies);
    EXPECT_EQ(out.line, program(1032) + "17" + program(735));
    EXPECT_TRUE(out.read_back);
    EXPECT_EQ(copies.differing_items(p), 0);
    EXPECT_EQ(screen.keys_left(), 0u);
}

TEST_F(SettingsWrite, AfterATimeOutTheReadBackTellsWhatTheRelayHas) {
    // The relay stored the values but its reply was lost: the read-back finds them all.
    GroupRecord& p = read_p();
    set_pickup(p, 20.5f);
    fake.drop_write_reply = true;
    screen.push_keys({'S', ' '});  // yes, then the time-out's error window
    WriteOutcome out = write_and_verify(relay, p, copies);
    EXPECT_TRUE(shown(program(547)));
    EXPECT_EQ(out.line, program(740) + "17" + program(735));
    EXPECT_EQ(fake.requests, "OZAEAL");
    EXPECT_EQ(copies.differing_items(p), 0);

    // The relay answers nothing from the write on: its values are unknown and the marks stay.
    fake = TestRelay{};
    read_p();
    set_pickup(p, 30.0f);
    fake.silent_from_write = true;
    screen.push_keys({'S', ' '});
    out = write_and_verify(relay, p, copies);
    EXPECT_EQ(out.line, program(739));
    EXPECT_FALSE(out.read_back);
    EXPECT_EQ(fake.requests, "OZAEAL");
    EXPECT_FLOAT_EQ(pickup(p), 30.0f);
    EXPECT_EQ(copies.differing_items(p), 1);
}

// The settings menu: the count on its title line, the line under the values, the marks after a
// load and after a write and a read.
TEST_F(SettingsWrite, TheMenuCountsValuesNotOnTheRelayThroughALoadAWriteAndARead) {
    GroupRecord& p = read_p();
    GroupRecord& g = *find_group('G');
    copies.clear();
    // A file of the relay's values but a phase pickup of 30.00, and "G" at 60 Hz (option 1).
    {
        uint8_t before[54];
        std::memcpy(before, p.storage, 54);
        float v = 30.0f;
        std::memcpy(p.storage, &v, 4);
        g.storage[0] = 1;
        std::strcpy(files.current_name, "REL1.AJS");
        ASSERT_EQ(save_settings_file(files, "KVX1201A", context.groups), 1);
        std::memcpy(p.storage, before, 54);
        g.storage[0] = 0;
    }
    std::vector<std::string> titles, status;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        titles.push_back(s.text(0));
        status.push_back(s.text(SETTINGS_STATUS_ROW));
    };
    // On entry the group is read; File > Load of REL1.AJS; Relay > Write, yes; Relay > Read; Back.
    screen.push_keys({'F', 'L', keys::ENTER, 'R', 'W', 'S', 'R', 'R', 'B'});
    EXPECT_EQ(settings_menu(context, p), 1);
    ASSERT_EQ(titles.size(), 9u);
    const std::string count = "1" + program(736) + " " + program(741);
    EXPECT_EQ(titles[0].find(count), std::string::npos) << "marked before anything changed";
    // After the load: the file changed the phase pickup (against the relay's copy) and the
    // frequency of "G", never read (against what it held before).
    EXPECT_NE(titles[3].find(count), std::string::npos) << titles[3];
    EXPECT_NE(status[3].find(program(752) + "2" + program(753) + "REL1.AJS; 2" + program(756)), std::string::npos)
        << status[3];
    EXPECT_EQ(copies.differing_items(p), 0);
    EXPECT_EQ(copies.differing_items(g), 1);
    EXPECT_FALSE(copies.from_relay(g));
    // After the write: verified, nothing marked.
    EXPECT_EQ(titles[6].find(program(741)), std::string::npos) << titles[6];
    EXPECT_NE(status[6].find(program(734) + "17" + program(735)), std::string::npos) << status[6];
    EXPECT_EQ(fake.p[0], 300);
    EXPECT_NE(status[8].find(program(761)), std::string::npos) << status[8];
    EXPECT_EQ(fake.requests, "ALOZAEALAL");
}

TEST_F(SettingsWrite, AReadAsksBeforeItReplacesValuesNotOnTheRelay) {
    GroupRecord& p = read_p();
    set_pickup(p, 20.5f);
    // The read on entry asks, answered no; Relay > Read, answered no; again, answered yes.
    screen.push_keys({'n', 'R', 'R', 'n', 'R', 'R', 'y', 'B'});
    EXPECT_EQ(settings_menu(context, p), 1);
    EXPECT_TRUE(shown(program(744) + "1"));
    EXPECT_TRUE(shown(program(745)));
    // Each value the read replaces: as it is now, and as the relay was read to hold it.
    EXPECT_TRUE(shown("Phase pickup (A)              20.50 -> 15.00"));
    EXPECT_EQ(fake.requests, "AL");
    EXPECT_FLOAT_EQ(pickup(p), 15.0f);
    EXPECT_EQ(copies.differing_items(p), 0);
}

TEST_F(SettingsWrite, ASaveAsksBeforeReplacingAFileAndSaysWhatItHolds) {
    context.offline = true;
    GroupRecord& p = *find_group('P');
    set_pickup(p, 20.0f);
    std::strcpy(files.current_name, "REL1.AJS");
    std::vector<std::string> status;
    record_screens(status);
    // File > Save, the name proposed, Enter: a new file; the same again, answered no, then yes.
    screen.push_keys({'F', 'S', keys::ENTER, 'F', 'S', keys::ENTER, 'n', 'F', 'S', keys::ENTER, 'y', 'B'});
    EXPECT_EQ(settings_menu(context, p), 1);
    ASSERT_EQ(status.size(), 12u);
    // Offline, no group comes from a relay, and the line says so.
    const std::string saved = program(748) + "2" + program(749) + "REL1.AJS" + program(751);
    EXPECT_NE(status[3].find(saved), std::string::npos) << status[3];
    EXPECT_NE(seen[6].find(program(746) + "REL1.AJS"), std::string::npos) << seen[6];
    EXPECT_NE(seen[6].find(program(747)), std::string::npos);
    EXPECT_NE(status[7].find(program(760)), std::string::npos) << status[7];
    EXPECT_NE(status[11].find(saved), std::string::npos) << status[11];
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(SettingsWrite, ASaveOnlineReadsTheGroupsNeverReadFirst) {
    GroupRecord& p = read_p();
    GroupRecord& g = *find_group('G');
    fake.g = 60;
    std::strcpy(files.current_name, "REL1.AJS");
    std::vector<std::string> status;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        status.push_back(s.text(SETTINGS_STATUS_ROW));
        if (status.size() == 4) set_pickup(p, 20.5f);  // as an edit would, before the second save
    };
    kept.take(g);
    // File > Save twice: the second time over the first file, with a value changed since the read.
    screen.push_keys({'F', 'S', keys::ENTER, 'F', 'S', keys::ENTER, 'y', 'B'});
    EXPECT_EQ(settings_menu(context, p), 1);
    EXPECT_EQ(fake.requests, "ALAL");  // "P" on entry, then "G" before the first save only
    EXPECT_TRUE(copies.from_relay(g));
    ASSERT_EQ(status.size(), 8u);
    EXPECT_NE(status[7].find("; 1" + program(736) + " " + program(741)), std::string::npos) << status[7];
    EXPECT_NE(status[3].find(program(748) + "2" + program(749) + "REL1.AJS"), std::string::npos) << status[3];
    EXPECT_EQ(status[3].find(program(751)), std::string::npos) << status[3];
    EXPECT_EQ(status[3].find(program(741)), std::string::npos) << status[3];
    // The file holds what the relay holds: 60 Hz, option 1.
    std::vector<uint8_t> bytes(48 + 48 + 54);
    FILE* f = std::fopen((dir / "ajs/REL1.AJS").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    EXPECT_EQ(bytes[48], 1);
    float saved;
    std::memcpy(&saved, bytes.data() + 96, 4);
    EXPECT_FLOAT_EQ(saved, 20.5f);
}

TEST_F(SettingsWrite, ALoadSaysWhichGroupTheFileHeldShortOrNotAtAll) {
    context.offline = true;
    GroupRecord& p = *find_group('P');
    std::strcpy(files.current_name, "SHORT.AJS");
    ASSERT_EQ(save_settings_file(files, "KVX1201A", context.groups), 1);
    for (auto [size, which] : {std::pair{48 + 48 + 20, 757}, std::pair{48 + 48, 758}}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(truncate((dir / "ajs/SHORT.AJS").c_str(), size), 0);
        std::vector<std::string> status;
        // The line, on its row and the one under it when it is longer.
        screen.on_key = [&](kit::HeadlessBackend& s) {
            auto row = [&](int r) {
                std::string t = s.text(r, 2, 76);
                return t.erase(t.find_last_not_of(' ') + 1);
            };
            status.push_back(row(SETTINGS_STATUS_ROW) + " " + row(SETTINGS_STATUS_ROW + 1));
        };
        screen.push_keys({'F', 'L', keys::ENTER, 'B'});
        EXPECT_EQ(settings_menu(context, p), 1);
        ASSERT_EQ(status.size(), 4u);
        std::string title = text::device_text(p.title);
        title.erase(title.find_last_not_of(' ') + 1);
        std::string expected =
            program(752) + "1" + program(754) + "SHORT.AJS; 0" + program(756) + program(which) + title;
        EXPECT_NE(status[3].find(expected), std::string::npos) << status[3];
    }
}

TEST_F(SettingsWrite, LeavingTheRunAsksOnlyWhenValuesWouldBeLost) {
    GroupRecord& p = *find_group('P');
    keep_all_groups(context);
    EXPECT_TRUE(may_leave_changes(context, "Exit"));  // nothing changed: no question
    EXPECT_TRUE(seen.empty());
    set_pickup(p, 20.0f);
    screen.push_keys({'n', 'y'});
    EXPECT_FALSE(may_leave_changes(context, "Exit"));
    EXPECT_NE(last_screen().find(program(742)), std::string::npos) << last_screen();
    EXPECT_NE(last_screen().find(program(743)), std::string::npos);
    // What would be lost: the group, and each value as it was kept and as it is now.
    std::string title = text::device_text(p.title);
    title.erase(title.find_last_not_of(' ') + 1);
    EXPECT_NE(last_screen().find(title + ":"), std::string::npos) << last_screen();
    // (The kept 0.00 is outside the pickup's rule, so it is given with its bytes.)
    EXPECT_NE(last_screen().find("  Phase pickup (A)              0.00 (0x00000000) -> 20.00"), std::string::npos)
        << last_screen();
    EXPECT_TRUE(may_leave_changes(context, "Exit"));
    // Saved (or written): kept, so no question.
    kept.take(p);
    EXPECT_TRUE(may_leave_changes(context, "Exit"));
    EXPECT_EQ(screen.keys_left(), 0u);
}

// Values that do not stand never reach the relay from the screens, whatever put them there: a
// settings file, or a first read that failed (values not known); neither through the form nor
// straight to the write. Each is named with its value and rule, and nothing goes on the line,
// not even the access code.
TEST_F(SettingsWrite, NothingWrongIsWrittenWhateverPutItThere) {
    struct Kind {
        const char* name;
        size_t item;        // "P" item spoilt
        uint16_t word;      // the bytes the file holds there
        std::string named;  // in the refusal's list: the item | its value and rule
        bool unknown;       // the first read fails instead
    } kinds[] = {
        {"below its range", 1, 0, "Ground pickup (x0.1 A):|  0 (0x0000) below its rule 2 / 60", false},
        {"above its range", 2, 60000, "Instantaneous delay (ms):|  60000 (0xEA60) above its rule 10 / 500", false},
        {"an option in no table", 5, 0x0100, "Instantaneous element:|  0x0100 not one of its options", false},
        {"unknown after a failed read", 0, 0, "Phase pickup (A):|  " + program(1111), true},
    };
    for (bool through_form : {false, true}) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (through_form ? ", through the form" : ", straight to the write"));
            GroupRecord& p = *find_group('P');
            ValueOrigins origins;
            context.origins = &origins;
            copies.clear();
            kept.clear();
            fake = TestRelay{};
            fake.silent = k.unknown;
            if (!k.unknown) {
                // A file that holds the bad value, the rest of it sound.
                apply_group_defaults(p, "KVX1201A");
                apply_group_defaults(*find_group('G'), "KVX1201A");
                uint16_t w = k.word;
                std::memcpy(p.items[k.item].value, &w, 2);
                std::strcpy(files.current_name, "BAD.AJS");
                ASSERT_EQ(save_settings_file(files, "KVX1201A", context.groups), 1);
                clear_groups();
            }
            std::vector<std::string> status;
            seen.clear();
            record_screens(status);
            std::vector<int> typed;
            if (k.unknown)
                typed = {' '};  // the failed read's message
            else
                typed = {'F', 'L', keys::ENTER};
            if (through_form) typed.insert(typed.end(), {'E', keys::ESC});
            typed.insert(typed.end(), {'R', 'W', ' ', 'B'});
            for (int key : typed) screen.push_key(key);
            EXPECT_EQ(settings_menu(context, p), 1);
            // The list of what was not written names the value and its rule.
            EXPECT_TRUE(shown(program(1113))) << last_screen();
            // The item on one line, its value and rule on the next.
            const std::string label = k.named.substr(0, k.named.find('|')), why = k.named.substr(k.named.find('|') + 1);
            EXPECT_TRUE(shown(label) && shown(why)) << last_screen();
            EXPECT_EQ(fake.requests.find("AE"), std::string::npos) << fake.requests;
            EXPECT_EQ(fake.requests.find("OZ"), std::string::npos) << fake.requests;
            if (k.unknown) {
                // Shown as unknown, not as the zeros the storage holds.
                EXPECT_TRUE(shown("?" + program(1100))) << last_screen();
            } else {
                // The load named the value outside its rule and the display marked it.
                bool named = false;
                for (const std::string& s : status) named |= s.find(program(1116)) != std::string::npos;
                EXPECT_TRUE(named || k.item == 5) << status[3];
                EXPECT_TRUE(shown("#")) << last_screen();
            }
            EXPECT_EQ(screen.keys_left(), 0u);
            context.origins = nullptr;
            clear_groups();
        }
    }
}

// A reply that left items out: the items it carried are taken, the others keep their earlier
// values, and both the error window and the status line name them.
TEST_F(SettingsWrite, AReadThatLeftItemsOutNamesThemAndKeepsTheirValues) {
    GroupRecord& p = *find_group('P');
    ValueOrigins origins;
    context.origins = &origins;
    // A first read that carried item 0 alone: every other value stays unknown.
    fake.few_items = 1;
    std::vector<std::string> status;
    // The error window of the entry's read; then a whole read; then one that leaves out 2 and 3.
    screen.push_keys({' ', 'R', 'R', 'R', 'R', ' ', 'B'});
    record_screens(status, [&] {
        if (status.size() == 2) fake.few_items = -1;
        if (status.size() == 4) {
            fake.few_items = 2;
            fake.p[2] = 99;  // what the relay holds now, never read
        }
    });
    EXPECT_EQ(settings_menu(context, p), 1);
    ASSERT_GE(status.size(), 6u);
    EXPECT_TRUE(shown(program(1112))) << seen[0];
    EXPECT_TRUE(shown(program(1114) + "Ground pickup (x0.1 A)")) << seen[0];
    EXPECT_NE(status[1].find(program(1115) + "Ground pickup (x0.1 A), Instantaneous delay"), std::string::npos)
        << status[1];
    EXPECT_NE(seen[1].find("?" + program(1100)), std::string::npos) << seen[1];
    // The whole read: known. Then one that left out items 2 to 16: they keep what was read.
    EXPECT_TRUE(origins.unknown_items(p).empty());
    uint16_t item2;
    std::memcpy(&item2, p.items[2].value, 2);
    EXPECT_EQ(item2, 20);
    EXPECT_EQ(copies.differing_items(p), 0);
    context.origins = nullptr;
}

// The question before a save compares the names the file system holds: a name typed with a
// letter outside ASCII finds the file it would replace.
TEST_F(SettingsWrite, ASaveOverAFileWithANonAsciiNameAsks) {
    context.offline = true;
    GroupRecord& p = *find_group('P');
    FILE* f = std::fopen((dir / "ajs/caf\xc3\xa9.AJS").c_str(), "wb");  // UTF-8 on the disk
    ASSERT_NE(f, nullptr);
    std::fputs("an old file", f);
    std::fclose(f);
    // File > Save, the name typed in code page 437 as the screen takes it, answered no.
    screen.push_keys({'F', 'S', keys::END});
    for (int i = 0; i < 12; ++i) screen.push_key(keys::BACKSPACE);
    screen.push_keys({'c', 'a', 'f', 0x82, keys::ENTER, 'n', 'B'});
    EXPECT_EQ(settings_menu(context, p), 1);
    EXPECT_TRUE(shown(program(746))) << last_screen();
    f = std::fopen((dir / "ajs/caf\xc3\xa9.AJS").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[32] = {};
    EXPECT_NE(std::fgets(buf, sizeof buf, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(buf, "an old file");
}

// A read-back whose reply left items out proves nothing of them: the write is not called verified.
TEST_F(SettingsWrite, AReadBackThatLeftItemsOutIsNoVerification) {
    GroupRecord& p = read_p();
    set_pickup(p, 20.0f);
    fake.few_items = 2;  // the read-back's reply carries items 0 and 1 alone
    screen.push_key('S');
    WriteOutcome out = write_and_verify(relay, p, copies);
    EXPECT_EQ(out.line.find(program(734)), std::string::npos) << out.line;
    EXPECT_EQ(out.line.rfind(program(1126) + "Instantaneous delay (ms), Phase time dial", 0), 0u) << out.line;
    EXPECT_FALSE(out.read_back);
    EXPECT_EQ(fake.requests, "OZAEAL");
}

}  // namespace
