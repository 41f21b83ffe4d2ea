// Settings files, the name dialog and the file list, in a module directory of the test's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/records.h"
#include "kit/form.h"
#include "kit/headless.h"
#include "message_names.h"
#include "os/paths.h"
#include "screen/window_library.h"
#include "settings/screens/settings_file_dialogs.h"
#include "support/paths.h"
#include "support/settings_screen.h"
#include "support/unprivileged.h"
#include "text/catalog.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

class SettingsFileTest : public SettingsScreenTest {
protected:
    void SetUp() override {
        SettingsScreenTest::SetUp();
        groups = {find_group('G'), find_group('P')};
    }
    void set_name(const char* name) {
        std::memset(files.current_name, 0, sizeof files.current_name);
        std::strncpy(files.current_name, name, sizeof files.current_name - 1);
    }
    int load(const char* model_name) {
        ModelNameCopy model = {};
        std::strncpy(model, model_name, sizeof model - 1);
        kit::OwnedWindow menu(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
        return load_settings_file(files, model, menu, groups);
    }
    // A file as the table of the format gives it: the header, then each block.
    static std::string file_bytes(const char* model, const std::vector<std::string>& blocks) {
        std::string bytes(48, '\0');
        std::memcpy(bytes.data(), "Telvara 3.0", 11);
        std::memcpy(bytes.data() + 15, model, std::strlen(model));
        for (const std::string& b : blocks) bytes += b;
        return bytes;
    }
    // The text the error window showed, captured at its key, and the reason line below it.
    void capture_error() {
        screen.on_key = [&](kit::HeadlessBackend& s) {
            error_text = s.text(8 + 3, 12 + 2, 52);
            reason_text = s.text(8 + 4, 12 + 2, 52);
        };
        screen.push_key(keys::ESC);
    }
    SettingsFiles files;
    std::vector<GroupRecord*> groups;
    std::string error_text, reason_text;
};

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST_F(SettingsFileTest, TheNameDialogForcesTheExtensionAndRefusesNamesOutsideTheDirectory) {
    struct Case {
        const char* proposed;
        const char* typed;  // nullptr: Esc
        int result;
        const char* name;
    } cases[] = {
        {"", "ABC", 1, "ABC.AJS"},
        {"", "ABCDEFGHIJ", 1, "ABCDEFGH.AJS"},
        {"", "AB.XYZ", 1, "AB.AJS"},
        {"OLD.AJS", ".", 0, "OLD.AJS"},
        {"", "", 1, ".AJS"},
        {"OLD.AJS", "A/B", 0, "OLD.AJS"},
        {"OLD.AJS", "A\\B", 0, "OLD.AJS"},
        {"OLD.AJS", nullptr, 0, "OLD.AJS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed ") + (c.typed ? c.typed : "Esc"));
        FileName name = {};
        std::strcpy(name, c.proposed);
        if (c.typed) {
            screen.push_text(c.typed);
            screen.push_key(keys::ENTER);
        } else {
            screen.push_key(keys::ESC);
        }
        EXPECT_EQ(ask_file_name(".AJS", name, msg::SETTINGS_FILE_LABEL), c.result);
        EXPECT_STREQ(name, c.name);
    }
    // The empty name became ".AJS": the next dialog proposes it, and a save of it writes nothing.
    std::string proposed;
    int row, col;
    const char* prompt = text::program_text(msg::SETTINGS_FILE_PROMPT, &row, &col);
    screen.on_key = [&](kit::HeadlessBackend& s) {
        proposed = s.text(8 + row, 12 + col + int(std::strlen(prompt)), 12);
    };
    FileName name = ".AJS";
    screen.push_key(keys::ENTER);
    EXPECT_EQ(ask_file_name(".AJS", name, msg::SETTINGS_FILE_LABEL), 0);  // accepted as it stands: it begins with '.'
    EXPECT_EQ(trimmed(proposed), ".AJS");
    set_name(".AJS");
    EXPECT_EQ(save_settings_file(files, "KVX1*0*A", groups), 0);
    EXPECT_TRUE(os::find_files("ajs\\*").empty());
}

TEST(ModelsCompatible, OnlyCharactersZeroToThreeFiveAndSevenCount) {
    struct Case {
        const char* a;
        const char* b;
        int match;
    } cases[] = {
        {"KVX1A0BA", "KVX1A0BA", 1},
        {"KVX1A0BA", "KVX1Z0BA", 1},  // position 4
        {"KVX1A0BA", "KVX1A0ZA", 1},
        {"KVX1A0BA", "KVX1A0BAXYZ", 1},  // 6, from 8 on
        {"KVX1A0BA", "KVX1A9BA", 0},
        {"KVX1A0BA", "KVX1A0BB", 0},  // 5, 7
        {"KVX1A0BA", "KVY1A0BA", 0},
        {"KVX", "KVX", 1},  // short names stay inside
        {"KVX", "KVY", 0},
        {"KVX1A0BA", "KVX1A0B", 0},
        {"KVX1234567890123", "KVX1*3*5", 1},  // sixteen characters
    };
    for (const Case& c : cases) {
        ModelNameCopy a = {}, b = {};
        std::strncpy(a, c.a, sizeof a - 1);
        std::strncpy(b, c.b, sizeof b - 1);
        EXPECT_EQ(models_compatible(a, b), c.match) << c.a << " / " << c.b;
    }
    ModelNameCopy a = "KVX1A0BA";
    ModelNameCopy b = "KVX1Z0ZA";
    models_compatible(a, b);
    EXPECT_STREQ(a, "KVX1*0*A*******");  // both copies are left in the compared form
    EXPECT_STREQ(b, "KVX1*0*A*******");
}

TEST_F(SettingsFileTest, GThenPMakesAOneHundredFiftyByteFile) {
    uint16_t frequency = 1;
    std::memcpy(groups[0]->items[0].value, &frequency, 2);
    float pickup = 15.5f;
    int16_t delay = 300;
    std::memcpy(groups[1]->items[0].value, &pickup, 4);
    std::memcpy(groups[1]->items[2].value, &delay, 2);
    *static_cast<uint8_t*>(groups[1]->items[5].value) = 0x40;
    set_name("TEST.AJS");
    ASSERT_EQ(save_settings_file(files, "KVX1*0*A", groups), 1);
    std::string f = read_file(dir / "ajs/TEST.AJS");
    ASSERT_EQ(f.size(), 150u);
    EXPECT_EQ(std::string(f.data(), 12), std::string("Telvara 3.0\0", 12));
    EXPECT_EQ(std::string(f.data() + 15, 9), std::string("KVX1*0*A\0", 9));
    auto byte = [&](size_t at) { return uint8_t(f[at]); };
    EXPECT_EQ(byte(48), 1);  // G item 0, little-endian
    EXPECT_EQ(byte(49), 0);
    // P from 48 + 48 = 96: 15.5f is 0x41780000; item 2 at 6; item 5 at 16.
    EXPECT_EQ(byte(96), 0x00);
    EXPECT_EQ(byte(97), 0x00);
    EXPECT_EQ(byte(98), 0x78);
    EXPECT_EQ(byte(99), 0x41);
    EXPECT_EQ(byte(102), 300 & 0xFF);
    EXPECT_EQ(byte(103), 300 >> 8);
    EXPECT_EQ(byte(112), 0x40);
    // Saved again over itself: the same bytes, and no other file in the directory.
    ASSERT_EQ(save_settings_file(files, "KVX1*0*A", groups), 1);
    EXPECT_EQ(read_file(dir / "ajs/TEST.AJS"), f);
    EXPECT_EQ(os::find_files("ajs\\*"), std::vector<std::string>{"TEST.AJS"});
}

TEST_F(SettingsFileTest, AFileMadeByHandLoadsIntoTheRightItems) {
    std::string g(48, '\0');
    g[0] = 1;
    std::string p(54, '\0');
    auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(p.data() + at, v, n); };
    float pickup = 20.5f, dial = 0.5f;
    int16_t ground = 33, trip = 120;
    put(0, &pickup, 4);
    put(4, &ground, 2);
    put(8, &dial, 4);
    put(18, &trip, 2);
    p[16] = 0x04;
    p[38] = 0x02;
    // The file's model differs from the run's only at positions 4 and 6.
    write_file(dir / "ajs/hand.ajs", file_bytes("KVX1B0CA", {g, p}));
    set_name("HAND.AJS");  // found whatever the case
    EXPECT_EQ(load("KVX1A0BA"), 1);
    GroupRecord& P = *groups[1];
    EXPECT_EQ(*static_cast<uint16_t*>(groups[0]->items[0].value), 1);
    EXPECT_FLOAT_EQ(*static_cast<float*>(P.items[0].value), 20.5f);
    EXPECT_EQ(*static_cast<int16_t*>(P.items[1].value), 33);
    EXPECT_FLOAT_EQ(*static_cast<float*>(P.items[3].value), 0.5f);
    EXPECT_EQ(*static_cast<uint8_t*>(P.items[5].value), 0x04);
    EXPECT_EQ(*static_cast<int16_t*>(P.items[6].value), 120);
    EXPECT_EQ(*static_cast<uint8_t*>(P.items[16].value), 0x02);
    // A save keeps what the load left in the header beyond the terminators.
    set_name("AGAIN.AJS");
    ASSERT_EQ(save_settings_file(files, "KVX1A0BA", groups), 1);
    std::string again = read_file(dir / "ajs/AGAIN.AJS");
    EXPECT_EQ(again.substr(48), g + p);
}

TEST_F(SettingsFileTest, AModelThatDiffersAtPositionFiveLoadsNothingAndSaysWhose) {
    std::string g(48, '\x01'), p(54, '\x02');
    write_file(dir / "ajs/OTHER.AJS", file_bytes("KVX1A9BA", {g, p}));
    set_name("OTHER.AJS");
    capture_error();
    EXPECT_EQ(load("KVX1A0BA"), 0);
    EXPECT_EQ(trimmed(error_text), std::string("KVX1A9BA  ") + text::program_text(msg::INVALID_FILE))
        << "the file's model in full";
    for (uint8_t b : group_g_storage) ASSERT_EQ(b, 0);
    for (uint8_t b : group_p_storage) ASSERT_EQ(b, 0);
}

TEST_F(SettingsFileTest, ShortFilesAndFilesThatAreNoFilesChangeNoGroup) {
    std::string g(48, '\x01'), p(54, '\x02');
    std::string whole = file_bytes("KVX1A0BA", {g, p});
    write_file(dir / "ajs/SHORT.AJS", whole.substr(0, 20));
    ASSERT_EQ(mkfifo((dir / "ajs/FIFO.AJS").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "ajs/DIR.AJS").c_str(), 0755), 0);
    for (const char* name : {"SHORT.AJS", "FIFO.AJS", "DIR.AJS", "NONE.AJS", "../x"}) {
        SCOPED_TRACE(name);
        set_name(name);
        EXPECT_EQ(load("KVX1A0BA"), 0);  // silently: no key is read
    }
    for (uint8_t b : group_g_storage) ASSERT_EQ(b, 0);
    for (uint8_t b : group_p_storage) ASSERT_EQ(b, 0);
    // A file that ends inside group "P": "G" takes the file's values, "P" keeps its own.
    write_file(dir / "ajs/CUT.AJS", whole.substr(0, 48 + 48 + 20));
    set_name("CUT.AJS");
    EXPECT_EQ(load("KVX1A0BA"), 0);
    for (uint8_t b : group_g_storage) ASSERT_EQ(b, 1);
    for (uint8_t b : group_p_storage) ASSERT_EQ(b, 0);
}

TEST_F(SettingsFileTest, AModelWithOtherGroupsLoadsGroupByGroupUntilTheFileEnds) {
    std::string g(48, '\x01'), p(54, '\x02');
    write_file(dir / "ajs/GP.AJS", file_bytes("KVX1A0BA", {g, p}));  // 150 bytes
    // The loading model: "P" first, then "G", then a group of 100 bytes the file has no room for.
    alignas(4) static uint8_t extra_storage[100];
    std::memset(extra_storage, 7, sizeof extra_storage);
    GroupRecord extra{'*', 22, 'X', 0, 'A', 1, 1, 1, {0}, 0, nullptr, 100, extra_storage, 100, 100};
    groups = {find_group('P'), find_group('G'), &extra};
    set_name("GP.AJS");
    EXPECT_EQ(load("KVX1A0BA"), 0);
    // "P" takes the file's first 54 block bytes (48 of ones, then 6 of twos), "G" the next 48.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(group_p_storage), 54),
              std::string(48, '\x01') + std::string(6, '\x02'));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(group_g_storage), 48), std::string(48, '\x02'));
    for (uint8_t b : extra_storage) ASSERT_EQ(b, 7);
}

TEST_F(SettingsFileTest, ASaveThatCannotBeCreatedSaysSoAndKeepsNothingHalfWritten) {
    ASSERT_EQ(rmdir((dir / "ajs").c_str()), 0);
    set_name("TEST.AJS");
    capture_error();
    EXPECT_EQ(save_settings_file(files, "KVX1*0*A", groups), 0);
    EXPECT_EQ(trimmed(error_text), text::program_text(msg::FILE_INCOMPLETE));
}

TEST_F(SettingsFileTest, TheFileListIsCaseBlindAndOffersOrdinaryFilesOnly) {
    ASSERT_EQ(rmdir((dir / "ajs").c_str()), 0);
    // A suite copied from a DOS disk: the directory and the names in capitals or in lower case.
    ASSERT_EQ(mkdir((dir / "AJS").c_str(), 0755), 0);
    EXPECT_EQ(choose_file("ajs\\*.ajs", 6, 34), std::nullopt);  // none: no list, no message
    write_file(dir / "AJS/abc.ajs", file_bytes("KVX1A0BA", {std::string(48, '\x03'), std::string(54, '\x04')}));
    write_file(dir / "AJS/NOTES.TXT", "x");
    write_file(dir / "AJS/AVERYLONGNAME.AJS", "x");
    ASSERT_EQ(mkdir((dir / "AJS/SUB.AJS").c_str(), 0755), 0);
    std::string entry, below;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        entry = s.text(7, 35, 9);  // inside the frame of the box at row 6, column 34
        below = s.text(8, 34, 1);
    };
    screen.push_key(keys::ENTER);
    std::optional<std::string> chosen = choose_file("ajs\\*.ajs", 6, 34);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, "abc.ajs");
    EXPECT_EQ(entry, " abc.ajs ");
    EXPECT_EQ(below, "\xC8");  // the double frame closes below the only entry offered
    screen.push_key(keys::ESC);
    EXPECT_EQ(choose_file("ajs\\*.ajs", 6, 34), std::nullopt);
    // The chosen name loads, whatever its case.
    set_name("ABC.AJS");
    EXPECT_EQ(load("KVX1A0BA"), 1);
    EXPECT_EQ(group_g_storage[0], 3);
}

// The list is in name order, capitals and small letters alike, under a title naming what it lists.
TEST_F(SettingsFileTest, TheFileListIsTitledAndInNameOrder) {
    for (const char* name : {"ajs/ZED.AJS", "ajs/beta.AJS", "ajs/Alpha.AJS", "ajs/C1.AJS"}) write_file(dir / name, "x");
    std::vector<std::string> rows;
    std::string top;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        top = s.text(6, 34, 20);
        for (int r = 7; r < 11; ++r) rows.push_back(s.text(r, 36, 9));
    };
    screen.push_key(keys::ESC);
    EXPECT_EQ(choose_file("ajs\\*.AJS", 6, 34), std::nullopt);
    EXPECT_EQ(rows, (std::vector<std::string>{"Alpha.AJS", "beta.AJS ", "C1.AJS   ", "ZED.AJS  "}));
    EXPECT_NE(top.find(std::string(" ") + text::program_text(msg::FILE_LIST_TITLE) + "*.AJS "), std::string::npos)
        << top;
}

// A child process saves again and again and is killed at a random moment: the file is always one
// whole save, old or new, and what a killed save leaves trips neither the list nor a later save.
TEST_F(SettingsFileTest, KillingASaveAtAnyMomentLeavesAWholeFile) {
    set_name("KILL.AJS");
    std::memset(group_g_storage, 0, sizeof group_g_storage);
    std::memset(group_p_storage, 0, sizeof group_p_storage);
    ASSERT_EQ(save_settings_file(files, "KVX1*0*A", groups), 1);
    std::string path = dir / "ajs/KILL.AJS";
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> moment_us(0, 20000);
    int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves in a row, each of one byte value throughout the blocks.
            for (int k = 1;; ++k) {
                std::memset(group_g_storage, k & 0xFF, sizeof group_g_storage);
                std::memset(group_p_storage, k & 0xFF, sizeof group_p_storage);
                if (!save_settings_file(files, "KVX1*0*A", groups)) _exit(2);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment_us(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;
        std::string f = read_file(path);
        ASSERT_EQ(f.size(), 150u) << "round " << round;
        ASSERT_EQ(std::string(f.data(), 12), std::string("Telvara 3.0\0", 12));
        ASSERT_EQ(f.substr(48), std::string(102, f[48])) << "round " << round << ": a mixed file";
    }
    EXPECT_EQ(os::find_files("ajs\\*"), std::vector<std::string>{"KILL.AJS"});
    std::optional<std::string> listed;
    screen.push_key(keys::ENTER);
    listed = choose_file("ajs\\*.ajs", 6, 34);
    EXPECT_EQ(listed, std::optional<std::string>("KILL.AJS"));
    std::memset(group_p_storage, 0x5A, sizeof group_p_storage);
    ASSERT_EQ(save_settings_file(files, "KVX1*0*A", groups), 1);
    EXPECT_EQ(read_file(path).substr(96), std::string(54, '\x5A'));
}

// A save never puts a file in the place of something else: message 4 and the reason, and what
// stood there stays as it was.
TEST_F(SettingsFileTest, ASaveIntoWhatIsNoRegularFileIsRefusedWithTheReason) {
    ASSERT_EQ(mkfifo((dir / "ajs/FIFO.AJS").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", (dir / "ajs/NULL.AJS").c_str()), 0);
    for (const char* name : {"FIFO.AJS", "NULL.AJS"}) {
        SCOPED_TRACE(name);
        set_name(name);
        capture_error();
        EXPECT_EQ(save_settings_file(files, "KVX1*0*A", groups), 0);
        EXPECT_EQ(trimmed(error_text), text::program_text(msg::FILE_INCOMPLETE));
        EXPECT_EQ(trimmed(reason_text), text::program_text(msg::SAVE_NOT_REGULAR));
    }
    struct stat st {};
    ASSERT_EQ(lstat((dir / "ajs/FIFO.AJS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((dir / "ajs/NULL.AJS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// As an ordinary user: a read-only settings file is not overwritten without a word, and a file of
// 0600 stays 0600.
TEST_F(SettingsFileTest, ASaveKeepsTheFilesPermissionsAndRefusesAFileTheUserMayNotWrite) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "ajs").c_str(), 0777), 0);
    std::string old = file_bytes("KVX1A0BA", {std::string(48, '\x01'), std::string(54, '\x02')});
    write_file(dir / "ajs/RO.AJS", old);
    ASSERT_EQ(chmod((dir / "ajs/RO.AJS").c_str(), 0444), 0);
    give_to_unprivileged(dir / "ajs/RO.AJS");
    write_file(dir / "ajs/PRIVATE.AJS", old);
    ASSERT_EQ(chmod((dir / "ajs/PRIVATE.AJS").c_str(), 0600), 0);
    give_to_unprivileged(dir / "ajs/PRIVATE.AJS");
    std::string result = run_unprivileged([&] {
        std::string out;
        set_name("RO.AJS");
        capture_error();
        int saved = save_settings_file(files, "KVX1*0*A", groups);
        out += std::to_string(saved) + " " + trimmed(error_text) + " / " + trimmed(reason_text) + "\n";
        set_name("PRIVATE.AJS");
        out += std::to_string(save_settings_file(files, "KVX1*0*A", groups)) + "\n";
        return out;
    });
    EXPECT_EQ(result, std::string("0 ") + text::program_text(msg::FILE_INCOMPLETE) + " / " +
                          text::program_text(msg::SAVE_NOT_PERMITTED) + "\n1\n");
    EXPECT_EQ(read_file(dir / "ajs/RO.AJS"), old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "ajs/PRIVATE.AJS").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(read_file(dir / "ajs/PRIVATE.AJS").size(), 150u);
    EXPECT_NE(read_file(dir / "ajs/PRIVATE.AJS"), old);
}

// A model name in a file's header is outside bytes: its control characters are shown escaped.
TEST_F(SettingsFileTest, AFilesModelIsShownWithItsControlCharactersEscaped) {
    write_file(dir / "ajs/ESC.AJS", file_bytes("\x1b]0;X\x07", {std::string(48, '\0'), std::string(54, '\0')}));
    set_name("ESC.AJS");
    capture_error();
    EXPECT_EQ(load("KVX1A0BA"), 0);
    EXPECT_EQ(error_text.substr(0, 12), "\\x1b]0;X\\x07");  // the name in full, escaped
}

// Names are the screen's characters in the program and UTF-8 on the disk: a name typed with
// accented letters is created in UTF-8, a file the system named in UTF-8 is listed with its own
// letters and loads, and a name the screen cannot show is not offered under another name.
TEST_F(SettingsFileTest, FileNamesGoToAndFromTheDiskInUtf8) {
    FileName name = {};
    screen.push_text(
        "\xa4"
        "and\xa3");  // ñandú as the keyboard gives it
    screen.push_key(keys::ENTER);
    ASSERT_EQ(ask_file_name(".AJS", name, msg::SETTINGS_FILE_LABEL), 1);
    EXPECT_STREQ(name,
                 "\xa4"
                 "and\xa3.AJS");
    std::memcpy(files.current_name, name, sizeof name);
    ASSERT_EQ(save_settings_file(files, "KVX1A0BA", groups), 1);
    EXPECT_EQ(os::find_files("ajs\\*"), std::vector<std::string>{"\xc3\xb1"
                                                                 "and\xc3\xba.AJS"});
    ASSERT_EQ(unlink((dir / "ajs/\xc3\xb1"
                            "and\xc3\xba.AJS")
                         .c_str()),
              0);

    write_file(dir / "ajs/\xc3\xa9.AJS", file_bytes("KVX1A0BA", {std::string(48, '\x05'), std::string(54, '\x06')}));
    // Twelve screen characters, more bytes in UTF-8: still a name the program holds.
    write_file(dir / "ajs/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.AJS", "x");
    std::string first, second;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        first = s.text(7, 35, 14);
        second = s.text(8, 35, 14);
    };
    screen.push_key(keys::ENTER);
    std::optional<std::string> chosen = choose_file("ajs\\*.ajs", 6, 34);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_TRUE(first.find("\x82.AJS") != std::string::npos || second.find("\x82.AJS") != std::string::npos)
        << first << " / " << second;
    EXPECT_TRUE(first.find("\x82\x82\x82\x82\x82\x82\x82\x82.AJS") != std::string::npos ||
                second.find("\x82\x82\x82\x82\x82\x82\x82\x82.AJS") != std::string::npos)
        << first << " / " << second;
    // Whichever came first was chosen; the short one is loaded by the name the list gave.
    set_name("\x82.AJS");
    EXPECT_EQ(load("KVX1A0BA"), 1);
    EXPECT_EQ(group_g_storage[0], 5);

    // A name with a character the screen does not have, and an old name in the screen's bytes:
    // neither is offered, and the list says that some were left out.
    write_file(dir / "ajs/\xe6\x97\xa5.AJS", "x");
    write_file(dir /
                   "ajs/\xa4"
                   "and.AJS",
               "x");
    std::vector<std::string> listed;
    std::string message;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        if (message.empty())
            message = trimmed(s.text(8 + 3, 12 + 2, 52));
        else
            for (int r = 7; r < 10; ++r) listed.push_back(trimmed(s.text(r, 35, 14)));
    };
    screen.push_keys({keys::ESC, keys::ESC});
    EXPECT_EQ(choose_file("ajs\\*.ajs", 6, 34), std::nullopt);
    EXPECT_EQ(message, text::program_text(msg::NAMES_NOT_SHOWN));
    for (const std::string& l : listed) EXPECT_EQ(l.find("?"), std::string::npos) << l;
    // Only those: no list at all, the message alone.
    ASSERT_EQ(unlink((dir / "ajs/\xc3\xa9.AJS").c_str()), 0);
    ASSERT_EQ(unlink((dir / "ajs/\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.AJS").c_str()), 0);
    message.clear();
    screen.on_key = [&](kit::HeadlessBackend& s) { message = trimmed(s.text(8 + 3, 12 + 2, 52)); };
    screen.push_key(keys::ESC);
    EXPECT_EQ(choose_file("ajs\\*.ajs", 6, 34), std::nullopt);
    EXPECT_EQ(message, text::program_text(msg::NAMES_NOT_SHOWN));
    EXPECT_EQ(screen.keys_left(), 0u);
    screen.on_key = nullptr;
}

}  // namespace
