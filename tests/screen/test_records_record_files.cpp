// Record files: what a save writes, what a load gives back, the model rule, the relay a file
// names, giving up, and files that do not keep to the format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "message_names.h"
#include "os/little_endian.h"
#include "os/paths.h"
#include "records/record_files.h"
#include "records/screens/record_file_dialogs.h"
#include "relay/relay_operations.h"
#include "support/info_fixture.h"

using namespace testing_support;
namespace keys = kit::keys;

namespace {

class RecordFilesTest : public InfoScreen {
protected:
    RecordFileContext file_context() { return RecordFileContext{&files, &relay, "KVX1201A"}; }
    std::vector<uint8_t> events(size_t n) const {
        return std::vector<uint8_t>(events_kind().storage, events_kind().storage + n * EVENT_RECORD_SIZE);
    }
    // The file's text after its header.
    static std::string body(const std::string& file) { return file.size() > 48 ? file.substr(48) : ""; }
    // A header for `model` and `relay` and the given lines.
    static std::string file_of(const std::string& model, uint16_t relay, const std::string& lines) {
        std::string h(48, '\0');
        std::memcpy(h.data(), "SUBESTA", 7);
        h[8] = 14;
        h[10] = char(relay & 0xFF);
        h[11] = char(relay >> 8);
        std::memcpy(h.data() + 12, model.data(), std::min<size_t>(model.size(), 16));
        return h + lines;
    }
    // Loads `bytes` as the file the user picks.
    // Loads `bytes` as the file the user picks; `message` answers the error window of a failure.
    uint16_t load(const std::string& bytes, bool message = false) {
        write_file(module + "/SUC/PICK.SUC", bytes);
        screen.push_key(keys::ENTER);
        if (message) screen.push_key(' ');
        RecordFileContext c = file_context();
        return load_records(c, events_kind()).value_or(0);
    }
    void make_directory(const char* name) { ASSERT_EQ(mkdir((module + "/" + name).c_str(), 0755), 0); }
};

TEST_F(RecordFilesTest, SavingThreeEventsAsTestWritesTheHeaderAndALinePerRecord) {
    make_directory("SUC");
    put_event(0, 0x01, 1.5f, 1000, -5);
    put_event(1, 0x2A, 2.25f, 1001, 7);
    put_event(2, 0x07, 3.0f, 1002, 300);
    screen.push_text("TEST");
    screen.push_key(keys::ENTER);
    RecordFileContext c = file_context();
    EXPECT_EQ(save_records(c, events_kind(), 3), 1);
    EXPECT_STREQ(files.record_file_name, "TEST.SUC");
    std::string file = read_file(module + "/SUC/TEST.SUC");
    ASSERT_GT(file.size(), 48u);
    EXPECT_EQ(file.substr(0, 8), std::string("SUBESTA\0", 8));
    EXPECT_EQ(os::le16(reinterpret_cast<const uint8_t*>(file.data()) + 8), 14);
    EXPECT_EQ(os::le16(reinterpret_cast<const uint8_t*>(file.data()) + 10), 3);
    EXPECT_EQ(file.substr(12, 9), std::string("KVX1201A\0", 9));
    EXPECT_EQ(body(file),
              " ,14,3,01,01/05/26,10:20:30.00,  1.50,1000, -5,  1,A,a,192,01/05/26,10:20:30.100,\n"
              " ,14,3,2A,02/05/26,11:20:30.01,  2.25,1001,  7,  2,B,b,193,02/05/26,11:20:30.101,\n"
              " ,14,3,07,03/05/26,12:20:30.02,  3.00,1002,300,  3,C,c,194,03/05/26,12:20:30.102,\n");
    // No temporary file is left beside it.
    EXPECT_EQ(os::find_files("SUC\\*"), std::vector<std::string>{"TEST.SUC"});
}

TEST_F(RecordFilesTest, ALoadGivesTheRecordsBackWithRealsToTwoDecimals) {
    make_directory("SUC");
    put_event(0, 0x01, 1.5f, -70000, -5);
    put_event(1, 0x2A, 2.256f, 2147483647, 32767);
    put_event(2, 0x07, 0, 1002, -32768);
    std::memset(events_kind().storage + 2 * EVENT_RECORD_SIZE + 8, 0xFF, 4);  // a missing value
    std::vector<uint8_t> saved = events(3);
    screen.push_text("TEST");
    screen.push_key(keys::ENTER);
    RecordFileContext c = file_context();
    ASSERT_EQ(save_records(c, events_kind(), 3), 1);
    clear_info_storage();
    relay.relay_number = 9;
    screen.push_key(keys::ENTER);  // the only file of the list
    EXPECT_EQ(load_records(c, events_kind()), 3);
    EXPECT_EQ(relay.relay_number, 3) << "the file's relay is addressed from now on";
    std::vector<uint8_t> loaded = events(3);
    // Every byte comes back but the reals and the unused slot (which a file does not hold).
    std::vector<uint8_t> expected = saved;
    auto set_real = [&](size_t record, float f) {
        std::memcpy(expected.data() + record * EVENT_RECORD_SIZE + 8, &f, 4);
    };
    set_real(1, 2.26f);
    set_real(2, 0);
    EXPECT_EQ(loaded, expected);
    EXPECT_STREQ(files.record_file_name, "TEST.SUC");
    EXPECT_EQ(std::memcmp(files.record_header, "SUBESTA", 8), 0);
    EXPECT_EQ(files.record_header[48], ' ');
    EXPECT_EQ(files.record_header[49], ',');
}

TEST_F(RecordFilesTest, TheModelRuleLooksAtCharactersZeroToThreeAndSeven) {
    struct Case {
        const char* file_model;
        bool loads;
    };
    const Case cases[] = {
        {"KVX1201A", true},  {"KVX1*0*A", true},  {"KVX1999A", true},  {"KVX1201AEXTENDED", true},
        {"KVX1201B", false}, {"LVX1201A", false}, {"KVX2201A", false}, {"KVY1201A", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file_model);
        ModelNameCopy model = "KVX1201A", file_model = {};
        std::string file = file_of(c.file_model, 7, " ,14,7,01,");
        std::vector<uint8_t> bytes(file.begin(), file.end());
        uint16_t relay_read = 0, count = 0;
        RecordLoad result = read_record_file(files, bytes, events_kind(), model, file_model, relay_read, count);
        EXPECT_EQ(result, c.loads ? RecordLoad::loaded : RecordLoad::wrong_model);
    }
}

TEST_F(RecordFilesTest, AFileOfAnotherModelOrTooShortChangesNothingAndSaysSo) {
    make_directory("SUC");
    put_event(0, 0x01, 1.5f, 1, 1);
    std::vector<uint8_t> before = events(1);
    std::string message;
    screen.on_key = [&](kit::HeadlessBackend& s) { message = s.text(11, 14, 52); };
    EXPECT_EQ(load(file_of("KVX2201A", 7, " ,14,7,02,\n"), true), 0);
    EXPECT_EQ(message.substr(0, 10), "KVX2201A  ") << "the file's model in full";
    EXPECT_NE(message.find(text::program_text(msg::INVALID_FILE)), std::string::npos);
    EXPECT_EQ(events(1), before);
    EXPECT_EQ(relay.relay_number, 3);
    EXPECT_EQ(load(file_of("KVX1201A", 7, "").substr(0, 49), true), 0);
    EXPECT_EQ(message.substr(0, std::strlen(text::program_text(msg::INVALID_FILE))),
              text::program_text(msg::INVALID_FILE));
    EXPECT_EQ(events(1), before);
    EXPECT_EQ(relay.relay_number, 3);
    screen.on_key = nullptr;
}

TEST_F(RecordFilesTest, AFileWrittenForRelaySevenMakesRelaySevenTheOneAddressed) {
    make_directory("SUC");
    EXPECT_EQ(load(file_of("KVX1201A", 7, " ,14,7,2A,\n")), 1);
    EXPECT_EQ(relay.relay_number, 7);
    EXPECT_EQ(events_kind().storage[0], 0x2A);
    // The next request goes to relay 7.
    line.port.reply(relay_frame(3, 1, 'I', 'L', {0, 0xFF, 0xA0}, 14, 7));
    screen.push_key(' ');  // no records: message 561
    EXPECT_EQ(read_information(relay, events_kind(), 'L'), 0);
    ASSERT_FALSE(line.port.frames.empty());
    EXPECT_EQ(line.port.frames.back()[2], 7);
}

// The line addresses relays 0 to 255: a file that names a higher one is refused with the reason
// rather than sent cut to its low byte (relay 300 would reach relay 44).
TEST_F(RecordFilesTest, AFileOfARelayTheLineCannotAddressIsRefusedWithTheReason) {
    make_directory("SUC");
    put_event(0, 0x01, 1.5f, 1, 1);
    std::vector<uint8_t> before = events(1);
    std::string message;
    screen.on_key = [&](kit::HeadlessBackend& s) { message = s.text(11, 14, 52); };
    for (uint16_t number : {256, 300, 65535}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(load(file_of("KVX1201A", number, " ,14,300,2A,\n"), true), 0);
        std::string reason =
            std::string(text::program_text(msg::RELAY_NUMBER_UNREACHABLE)) + " " + std::to_string(number);
        EXPECT_EQ(message.substr(0, reason.size()), reason);
        EXPECT_EQ(events(1), before);
        EXPECT_EQ(relay.relay_number, 3);
    }
    screen.on_key = nullptr;
    EXPECT_EQ(load(file_of("KVX1201A", 255, " ,14,255,2A,\n")), 1);
    EXPECT_EQ(relay.relay_number, 255);
}

TEST_F(RecordFilesTest, GivingUpChangesNothingAndShowsNothing) {
    make_directory("SUC");
    std::strcpy(files.record_file_name, "OLD.SUC");
    put_event(0, 0x01, 1.5f, 1, 1);
    screen.push_key(keys::ESC);
    RecordFileContext c = file_context();
    EXPECT_EQ(save_records(c, events_kind(), 1), 1);
    EXPECT_TRUE(os::find_files("SUC\\*").empty());
    EXPECT_STREQ(files.record_file_name, "OLD.SUC");
    write_file(module + "/SUC/A.SUC", file_of("KVX1201A", 7, " ,14,7,02,\n"));
    std::vector<uint8_t> before = events(1);
    screen.push_key(keys::ESC);  // the file list
    EXPECT_EQ(load_records(c, events_kind()), std::nullopt) << "nothing loaded, not a file of none";
    EXPECT_EQ(events(1), before);
    EXPECT_EQ(relay.relay_number, 3);
    EXPECT_STREQ(files.record_file_name, "OLD.SUC");
    EXPECT_EQ(screen.keys_left(), 0u) << "no message waited for a key";
}

TEST_F(RecordFilesTest, NamesThatWouldLeaveTheDirectoryAreRefusedAndAMissingDirectoryIsTold) {
    make_directory("SUC");
    put_event(0, 0x01, 1.5f, 1, 1);
    RecordFileContext c = file_context();
    for (const char* typed : {"../X", "A\\B"}) {
        SCOPED_TRACE(typed);
        screen.push_text(typed);
        screen.push_key(keys::ENTER);
        EXPECT_EQ(save_records(c, events_kind(), 1), 1);
        EXPECT_TRUE(os::find_files("SUC\\*").empty());
        EXPECT_TRUE(os::find_files("*.SUC").empty());
    }
    // Fault reports live in COR, which is not there: message 4, nothing created.
    std::string message;
    screen.on_key = [&](kit::HeadlessBackend& s) { message = s.text(11, 14, 52); };
    screen.push_text("F1");
    screen.push_keys({keys::ENTER, ' '});
    EXPECT_EQ(save_records(c, faults_kind(), 1), 0);
    EXPECT_EQ(message.substr(0, std::strlen(text::program_text(msg::FILE_INCOMPLETE))),
              text::program_text(msg::FILE_INCOMPLETE));
    struct stat st {};
    EXPECT_NE(stat((module + "/COR").c_str(), &st), 0);
    // A kind without a directory of its own has no record files at all.
    screen.push_text("ONE");
    screen.push_keys({keys::ENTER, ' '});
    EXPECT_EQ(save_records(c, last_trip_kind(), 1), 0);
    EXPECT_EQ(load_records(c, last_trip_kind()), std::nullopt);
    screen.on_key = nullptr;
}

TEST_F(RecordFilesTest, TheDirectoryIsFoundWhateverTheCaseOfItsName) {
    make_directory("suc");
    put_event(0, 0x02, 4.5f, 5, 6);
    std::vector<uint8_t> saved = events(1);
    RecordFileContext c = file_context();
    screen.push_text("low");
    screen.push_key(keys::ENTER);
    ASSERT_EQ(save_records(c, events_kind(), 1), 1);
    EXPECT_FALSE(read_file(module + "/suc/low.SUC").empty());
    clear_info_storage();
    screen.push_key(keys::ENTER);
    EXPECT_EQ(load_records(c, events_kind()), 1);
    EXPECT_EQ(events(1), saved);
}

TEST_F(RecordFilesTest, LinesThatBreakTheFormatAreReadWithinThemselves) {
    ModelNameCopy model = "KVX1201A", file_model = {};
    uint16_t relay_read = 0, count = 0;
    auto read = [&](const std::string& lines) {
        std::string file = file_of("KVX1201A", 2, lines);
        std::vector<uint8_t> bytes(file.begin(), file.end());
        std::strcpy(model, "KVX1201A");
        return read_record_file(files, bytes, events_kind(), model, file_model, relay_read, count);
    };
    // A line longer than 299 characters: its first 299 are read, the rest is not a new record.
    std::string long_line = " ,14,2,2A," + std::string(400, '9') + ",\n";
    ASSERT_EQ(read(long_line + " ,14,2,01,\n"), RecordLoad::loaded);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(events_kind().storage[0], 0x2A);
    EXPECT_EQ(events_kind().storage[EVENT_RECORD_SIZE], 0x01);
    // More than 100 fields: the first 100 are read.
    std::string many = " ,14,2,02,";
    for (int i = 0; i < 150; ++i) many += "1,";
    ASSERT_EQ(read(many + "\n"), RecordLoad::loaded);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(events_kind().storage[0], 0x02);
    // A line with fewer fields than the items need: the missing ones read as empty.
    std::memset(events_kind().storage, 0x55, EVENT_RECORD_SIZE);
    ASSERT_EQ(read(" ,14,2,2A,12/05"), RecordLoad::loaded);
    EXPECT_EQ(count, 1);
    const uint8_t* r = events_kind().storage;
    EXPECT_EQ(r[0], 0x2A);
    EXPECT_EQ(r[1], 12);
    EXPECT_EQ(r[2], 5);
    EXPECT_EQ(r[3], 0) << "past the end of its field";
    for (int k = 4; k < 22; ++k) EXPECT_EQ(r[k], 0) << "byte " << k;
    // More lines than the kind holds: only the first max_records are stored.
    std::string lines;
    for (int i = 0; i < 45; ++i) lines += " ,14,2,01,\n";
    ASSERT_EQ(read(lines), RecordLoad::loaded);
    EXPECT_EQ(count, 40);
    // A header and nothing else holds no record.
    ASSERT_EQ(read(" ,"), RecordLoad::loaded);
    EXPECT_EQ(count, 0);
}

}  // namespace

namespace {

// A save never puts a record file in the place of something else, and a file's model, outside
// bytes, is shown with its control characters escaped.
TEST_F(RecordFilesTest, ASaveIntoAFifoIsRefusedWithTheReasonAndAFilesModelIsShownEscaped) {
    make_directory("SUC");
    put_event(0, 0x01, 1.5f, 1, 1);
    ASSERT_EQ(mkfifo((module + "/SUC/PIPE.SUC").c_str(), 0600), 0);
    std::string message, reason;
    screen.on_key = [&](kit::HeadlessBackend& s) {
        message = s.text(11, 14, 52);
        reason = s.text(12, 14, 52);
    };
    RecordFileContext c = file_context();
    screen.push_text("PIPE");
    screen.push_keys({keys::ENTER, ' '});
    EXPECT_EQ(save_records(c, events_kind(), 1), 0);
    EXPECT_EQ(message.substr(0, std::strlen(text::program_text(msg::FILE_INCOMPLETE))),
              text::program_text(msg::FILE_INCOMPLETE));
    EXPECT_EQ(reason.substr(0, std::strlen(text::program_text(msg::SAVE_NOT_REGULAR))),
              text::program_text(msg::SAVE_NOT_REGULAR));
    struct stat st {};
    ASSERT_EQ(lstat((module + "/SUC/PIPE.SUC").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(unlink((module + "/SUC/PIPE.SUC").c_str()), 0);

    EXPECT_EQ(load(file_of("\x1b]0;X\x07", 7, " ,14,7,02,\n"), true), 0);
    EXPECT_EQ(message.substr(0, 7), "\\x1b]0;") << message;
    EXPECT_EQ(message.find('\x1b'), std::string::npos);
    screen.on_key = nullptr;
}

// A record file's name typed with accented letters is created in UTF-8 and loads by the name the
// list shows.
TEST_F(RecordFilesTest, ANameWithAccentedLettersIsKeptInUtf8OnTheDisk) {
    make_directory("SUC");
    put_event(0, 0x02, 4.5f, 5, 6);
    std::vector<uint8_t> saved = events(1);
    RecordFileContext c = file_context();
    screen.push_text(
        "\xa4"
        "and\xa3");
    screen.push_key(keys::ENTER);
    ASSERT_EQ(save_records(c, events_kind(), 1), 1);
    EXPECT_FALSE(read_file(module + "/SUC/\xc3\xb1"
                                    "and\xc3\xba.SUC")
                     .empty());
    clear_info_storage();
    std::string listed;
    screen.on_key = [&](kit::HeadlessBackend& s) { listed = s.text(7, 35, 11); };
    screen.push_key(keys::ENTER);
    EXPECT_EQ(load_records(c, events_kind()), 1);
    EXPECT_EQ(listed,
              " \xa4"
              "and\xa3.SUC ");
    EXPECT_EQ(events(1), saved);
    screen.on_key = nullptr;
}

}  // namespace
