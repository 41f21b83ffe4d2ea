#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "app/run_module.h"
#include "config/config.h"
#include "kit/headless.h"
#include "link/relay_link.h"
#include "message_names.h"
#include "support/paths.h"
#include "support/program_end.h"
#include "support/suite.h"
#include "text/catalog.h"

using namespace testing_support;

namespace {

// A sparse file of `size` bytes: nothing of it takes room.
void truncate_to(const std::string& path, off_t size) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    ::close(fd);
}

// Start-up in-process, in a temporary suite, on the headless screen: what the user sees at each
// key wait is recorded, and the hand-back is caught instead of replacing the test.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        cd = std::make_unique<ChangeDir>(suite.module());
        screen.on_key = [this](kit::HeadlessBackend& s) {
            Seen seen;
            seen.error_text = s.text(8 + 3, 12 + 2, 52);
            seen.top_frame = s.text(8, 12, 56);
            waits.push_back(seen);
        };
    }
    void TearDown() override {
        kit::destroy_window(state.background_window);
        cd.reset();
        text::program_catalog = {};
        text::device_catalog = {};
        kit::set_backend(nullptr);
    }
    int run(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        kit::destroy_window(state.background_window);  // the last run's screen
        state = RunState{};                            // every run settles its own
        return run_module(state, int(argv.size()), argv.data(), &screen);
    }
    struct Seen {
        std::string error_text;
        std::string top_frame;
    };
    TempSuite suite;
    std::unique_ptr<ChangeDir> cd;
    kit::HeadlessBackend screen;
    std::vector<Seen> waits;
    CatchProgramEnd end;
    RunState state;
};

TEST_F(StartUp, HandsBackWithTheTwoArgumentsFromTheSuiteDirectory) {
    ConfigRecord c = TempSuite::default_config();
    c.port_number = 0;  // no port: message 7, start-up goes on
    suite.write_config(c);
    screen.push_key(' ');
    EXPECT_EQ(run({"telvara", "1234", "7"}), 0);
    ASSERT_TRUE(end.launcher_started);
    EXPECT_EQ(end.launcher_args, (std::vector<std::string>{"kovel.exe", "1234", "7"}));
    EXPECT_EQ(end.launcher_cwd, suite.suite());
    EXPECT_EQ(end.launcher_path, "./kovel.exe");
    EXPECT_EQ(state.relay.access_level, ACCESS_FULL);
    EXPECT_EQ(state.run_mode, 7);
    ASSERT_EQ(waits.size(), 1u);  // the link error, with the catalogue's top label
    EXPECT_EQ(waits[0].error_text.substr(0, std::strlen(text::program_text(msg::NO_COMMUNICATION))),
              text::program_text(msg::NO_COMMUNICATION));
    EXPECT_NE(waits[0].top_frame.find(text::program_text(msg::ERROR_TITLE)), std::string::npos);
    // The background window with its title stays on the screen for the launcher.
    EXPECT_EQ(screen.text(1, 65, 13), " Telvara 3.0 ");
}

TEST_F(StartUp, APortOnAPseudoTerminalOpens) {
    int master, slave;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(symlink(name, (suite.suite() + "/COM1").c_str()), 0);
    suite.write_config(TempSuite::default_config());
    EXPECT_EQ(run({"telvara", "LEER", "0"}), 0);
    EXPECT_TRUE(waits.empty()) << waits[0].error_text;
    EXPECT_TRUE(end.launcher_started);
    EXPECT_EQ(state.relay.access_level, ACCESS_READ);
    close(master);
    close(slave);
}

TEST_F(StartUp, ModemModeSendsTheModemTextAsItStands) {
    int master, slave;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(symlink(name, (suite.suite() + "/COM1").c_str()), 0);
    ConfigRecord c = TempSuite::default_config();
    std::strcpy(c.modem_string, "ATDT5551234");
    suite.write_config(c);
    screen.push_key(kit::keys::ESC);  // no relay number: no model
    EXPECT_EQ(run({"telvara", "x", "3"}), 0);
    char buf[64] = {};
    ssize_t n = read(master, buf, sizeof buf - 1);
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "ATDT5551234");
    close(master);
    close(slave);
}

TEST_F(StartUp, ConfigurationFailuresEndWithStatusZero) {
    struct Case {
        size_t bytes;  // 0: no file
        const char* text;
    } cases[] = {{0, "ERROR:  varodine.cfg "}, {63, "varodine.cfg ??"}};
    for (const auto& c : cases) {
        waits.clear();
        unlink((suite.suite() + "/varodine.cfg").c_str());
        if (c.bytes) suite.write_config(TempSuite::default_config(), c.bytes);
        screen.push_key(' ');
        EXPECT_EQ(run({"telvara", "1234", "4"}), 0);
        EXPECT_FALSE(end.launcher_started);
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].error_text.substr(0, std::strlen(c.text)), c.text);
        // No catalogue yet: the error window has no top label, only its frame line.
        EXPECT_EQ(waits[0].top_frame.substr(1, 10), std::string(10, '\xCD'));
    }
}

TEST_F(StartUp, CatalogueFailuresEndTheProgram) {
    suite.write_config(TempSuite::default_config());
    // A missing device catalogue: its name in the error window, then the system's reason.
    suite.remove("MSJKVXE.CMP");
    screen.push_key(' ');
    try {
        run({"telvara", "1234", "1"});
        FAIL() << "start-up went on without its catalogue";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.message, "MSJKVXE.CMP: No such file or directory");
    }
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].error_text.substr(0, 11), "MSJKVXE.CMP");
    EXPECT_EQ(text::program_catalog.loaded(), true);  // the program catalogue came first

    // A damaged index: status 1.
    write_file(suite.module() + "/MSJKVXE.CMP", std::string("\xFF\x1F\x00\x00", 4));
    waits.clear();
    screen.push_key(' ');
    try {
        run({"telvara", "1234", "1"});
        FAIL();
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(waits.at(0).error_text.substr(0, 11), "MSJKVXE.CMP");
    EXPECT_FALSE(end.launcher_started) << "a catalogue failure does not hand back";
}

// Things in the place of a catalogue that are not catalogue files: each is refused at once (a
// FIFO never holds the start-up, a device or a sparse file is never read without limit).
TEST_F(StartUp, ACatalogueThatIsNotAFileEndsTheProgramWithItsReason) {
    suite.write_config(TempSuite::default_config());
    const std::string cat = suite.module() + "/MSJKVXE.CMP";
    struct Case {
        const char* what;
        std::function<void()> make;
        int status;
        std::string message;
    } cases[] = {
        {"a FIFO", [&] { mkfifo(cat.c_str(), 0644); }, 0, "MSJKVXE.CMP: not a regular file"},
        {"a link to /dev/zero", [&] { symlink("/dev/zero", cat.c_str()); }, 0, "MSJKVXE.CMP: not a regular file"},
        {"a directory", [&] { mkdir(cat.c_str(), 0755); }, 0, "MSJKVXE.CMP: not a regular file"},
        {"a sparse file of gigabytes", [&] { truncate_to(cat, off_t(3) << 30); }, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(cat.c_str());
        rmdir(cat.c_str());
        c.make();
        waits.clear();
        screen.push_key(' ');
        try {
            run({"telvara", "1234", "1"});
            ADD_FAILURE() << "start-up went on without its catalogue";
        } catch (const ProgramEnded& e) {
            EXPECT_EQ(e.status, c.status);
            EXPECT_EQ(e.message, c.message);
        }
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].error_text.substr(0, 11), "MSJKVXE.CMP");
        kit::destroy_window(state.background_window);
    }
    unlink(cat.c_str());
    rmdir(cat.c_str());
}

TEST_F(StartUp, AConfigurationThatIsNotAFileIsMissing) {
    const std::string cfg = suite.suite() + "/varodine.cfg";
    ASSERT_EQ(mkfifo(cfg.c_str(), 0644), 0);
    screen.push_key(' ');
    EXPECT_EQ(run({"telvara", "1234", "4"}), 0);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].error_text.substr(0, 21), "ERROR:  varodine.cfg ");
    unlink(cfg.c_str());
    // A larger file: its first 64 bytes are the record, the rest is not looked at.
    truncate_to(cfg, off_t(3) << 30);
    ConfigRecord c = TempSuite::default_config();
    c.port_number = 0;
    uint8_t bytes[64];
    config_to_bytes(c, bytes);
    int fd = ::open(cfg.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, bytes, 64, 0), 64);
    ::close(fd);
    waits.clear();
    screen.push_key(' ');
    EXPECT_EQ(run({"telvara", "1234", "0"}), 0);
    EXPECT_TRUE(end.launcher_started);
    ASSERT_EQ(waits.size(), 1u);  // the link error of port 0
    EXPECT_EQ(waits[0].error_text.substr(0, std::strlen(text::program_text(msg::NO_COMMUNICATION))),
              text::program_text(msg::NO_COMMUNICATION));
}

TEST_F(StartUp, AMissingLibraryIsReportedAndEndsTheProgram) {
    suite.remove("conexion.win");
    suite.write_config(TempSuite::default_config());
    screen.push_key(' ');
    ::testing::internal::CaptureStdout();
    try {
        run({"telvara", "1234", "1"});
        ADD_FAILURE() << "start-up went on without its windows";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n           \xAD\xAD  conexion.win NOT FOUND  !!");
    EXPECT_EQ(screen.keys_left(), 0u);
    EXPECT_FALSE(end.launcher_started);
}

// The model database that cannot be used: the reader's words are read first, then message 5,
// and the module goes back to the launcher.
TEST_F(StartUp, AnUnusableModelDatabaseSaysWhatIsWrongBeforeEachWait) {
    ConfigRecord config = TempSuite::default_config();
    config.port_number = 0;  // message 7 first, whatever the machine's ports
    suite.write_config(config);
    const std::string db = suite.module() + "/MODELKVX.DBF";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* first;
    } cases[] = {
        {"missing", [] {}, "MODELKVX.DBF NOT FOUND"},
        {"a directory", [&] { mkdir(db.c_str(), 0755); }, "MODELKVX.DBF DAMAGED"},
        {"a FIFO", [&] { mkfifo(db.c_str(), 0644); }, "MODELKVX.DBF DAMAGED"},
        {"a sparse file of gigabytes", [&] { truncate_to(db, off_t(3) << 30); }, "MODELKVX.DBF DAMAGED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(chdir(suite.module().c_str()), 0);  // the hand-back left for the suite directory
        unlink(db.c_str());
        rmdir(db.c_str());
        c.make();
        waits.clear();
        end.launcher_started = false;
        screen.push_keys({' ', ' ', ' '});  // the link error, then the two waits
        EXPECT_EQ(run({"telvara", "1234", "1"}), 0);
        ASSERT_EQ(waits.size(), 3u);
        EXPECT_EQ(waits[1].error_text.substr(0, std::strlen(c.first)), c.first);
        std::string five = text::program_text(msg::NO_MODEL_DATABASE);
        EXPECT_EQ(waits[2].error_text.substr(0, five.size()), five);
        EXPECT_TRUE(end.launcher_started);
        kit::destroy_window(state.background_window);
    }
    unlink(db.c_str());
    rmdir(db.c_str());
}

TEST_F(StartUp, AnUnknownLanguageLetterGetsTheEnglishCatalogues) {
    ConfigRecord c = TempSuite::default_config();
    c.language = 'X';
    c.port_number = 0;  // message 7
    suite.write_config(c);
    screen.push_key(' ');
    EXPECT_EQ(run({"telvara", "1234", "0"}), 0);
    text::MessageCatalog english;
    ASSERT_EQ(text::read_catalog(data_file("MSJPROGI.CMP"), english), text::CatalogLoad::ok);
    std::string seven = text::catalog_text(english, msg::NO_COMMUNICATION);
    ASSERT_FALSE(seven.empty());
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].error_text.substr(0, seven.size()), seven);
    EXPECT_NE(waits[0].top_frame.find(text::catalog_text(english, msg::ERROR_TITLE)), std::string::npos);
}

TEST_F(StartUp, FewerThanTwoArgumentsIsAUsageError) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run({"telvara", "1234"}), 2);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("usage"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_FALSE(end.launcher_started);
}

}  // namespace
