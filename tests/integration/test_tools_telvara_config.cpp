// telvara-config run as a program, the programs' --help and --version, and an installed tree:
// every value that does not fit its field is refused with its reason and nothing written, show
// masks the access words, and the programs find their data files beside themselves wherever the
// tree was put.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config.h"
#include "support/command_run.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/tmux.h"
#include "telvara_version.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string config_tool() { return binary("telvara-config"); }

bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A suite of the test's own with a configuration written by the test.
struct ConfigFixture : ::testing::Test {
    TempSuite suite;
    TempDir scratch;
    std::string config = suite.suite() + "/varodine.cfg";
    void SetUp() override {
        ConfigRecord c = TempSuite::default_config();
        std::strcpy(c.modem_string, "ATDT5550");
        suite.write_config(c);
    }
    CommandRun tool(const std::string& args) { return run_command(scratch, config_tool() + " " + args); }
};

TEST_F(ConfigFixture, EveryValueThatDoesNotFitItsFieldIsRefusedWithItsReasonAndNothingWritten) {
    const std::string before = read_file(config);
    struct Case {
        const char* args;
        const char* reason;
    } cases[] = {
        {"--port 0", "1 to 35"},
        {"--port 36", "1 to 35"},
        {"--port 1x", "1 to 35"},
        {"--speed 9", "10 to 115200"},
        {"--speed 200000", "10 to 115200"},
        {"--speed 115200", "up to 65535"},  // the line takes it, the 16-bit field cannot hold it
        {"--speed fast", "whole number"},
        {"--stop-bits 3", "1 or 2"},
        {"--read-word ABCDEFGH", "at most 7"},
        {"--full-word 12345678", "at most 7"},
        {"--full-word ''", "cannot be empty"},
        {"--read-word 'A B'", "no blanks"},
        {"--read-word \"$(printf 'L\\033')\"", "no blanks, control"},
        {"--read-word 1234", "are the same"},  // the default full word
        {"--modem 123456789012345678901234567", "at most 26"},
        {"--modem \"$(printf 'ATDT\\r')\"", "printable"},
        {"--language X", "E (Spanish"},
        {"--language EN", "E (Spanish"},
        {"--display X", "C (colour) or M"},
        // A good value before a bad one is not written either.
        {"--language I --port 99", "1 to 35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CommandRun r = tool("set " + shell_quote(config) + " " + c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
        EXPECT_EQ(read_file(config), before);
    }
}

TEST_F(ConfigFixture, ALanguageWhoseCataloguesTheSuiteLacksIsRefused) {
    suite.remove("MSJPROGI.CMP");
    const std::string before = read_file(config);
    CommandRun r = tool("set " + shell_quote(config) + " --language I");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("MSJPROGI.CMP"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(config), before);
}

TEST_F(ConfigFixture, SetChangesTheNamedFieldsAndKeepsEveryOtherByte) {
    // Bytes the program does not read, and bytes past the record, stay as they were.
    std::string bytes = read_file(config);
    bytes[17] = 'x';
    bytes[60] = 'y';
    bytes += "tail";
    write_file(config, bytes);
    CommandRun r =
        tool("set " + shell_quote(config) + " --language i --speed 19200 --stop-bits 2 --modem '' --display m");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string after = read_file(config);
    ASSERT_EQ(after.size(), bytes.size());
    ConfigRecord c{};
    config_from_bytes(reinterpret_cast<const uint8_t*>(after.data()), c);
    EXPECT_EQ(c.language, 'I');
    EXPECT_EQ(c.line_speed, 19200);
    EXPECT_EQ(c.stop_bits, 2);
    EXPECT_STREQ(c.modem_string, "");
    EXPECT_EQ(c.display_kind, 'M');
    EXPECT_STREQ(c.full_word, "1234");
    EXPECT_STREQ(c.read_word, "LEER");
    EXPECT_EQ(c.port_number, 1);
    EXPECT_EQ(after[17], 'x');
    EXPECT_EQ(after[60], 'y');
    EXPECT_EQ(after.substr(64), "tail");
}

TEST_F(ConfigFixture, SetPointsThePortEntryBesideTheFileAtAnotherDevice) {
    const std::string entry = suite.suite() + "/COM2";
    CommandRun r = tool("set " + shell_quote(config) + " --port 2 --port-device /dev/null");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::read_symlink(entry), "/dev/null");
    // A link is replaced by a device server's entry, and that by a link again.
    r = tool("set " + shell_quote(config) + " --port-device tcp:10.0.0.7:4001");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::is_symlink(entry));
    EXPECT_EQ(read_file(entry), "tcp:10.0.0.7:4001\n");
    r = tool("set " + shell_quote(config) + " --port-device /dev/zero");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::read_symlink(entry), "/dev/zero");
    // A device that is none is refused before anything is written: the port stays 2, the link too.
    const std::string before = read_file(config);
    r = tool("set " + shell_quote(config) + " --port 3 --port-device /etc/hostname");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a serial device"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(config), before);
    EXPECT_FALSE(exists(suite.suite() + "/COM3"));
    EXPECT_EQ(fs::read_symlink(entry), "/dev/zero");
}

TEST_F(ConfigFixture, CannotWriteSaysWhyAndLeavesTheTargetAsItIs) {
    // A configuration name that is a symbolic link is read through but never replaced.
    std::string link = scratch / "linked.cfg";
    ASSERT_EQ(symlink(config.c_str(), link.c_str()), 0);
    const std::string before = read_file(config);
    CommandRun r = tool("set " + shell_quote(link) + " --language I");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + link + ": not a regular file"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(config), before);
    unlink(link.c_str());
    // A file that is not a configuration is not one to change.
    write_file(scratch / "short.cfg", "abc");
    r = tool("set " + shell_quote(scratch / "short.cfg") + " --language I");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("3 bytes"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(scratch / "short.cfg"), "abc");
}

TEST_F(ConfigFixture, ShowPrintsEveryFieldWithTheAccessWordsMasked) {
    ASSERT_EQ(symlink("/dev/null", (suite.suite() + "/COM1").c_str()), 0);
    CommandRun r = tool("show " + shell_quote(config));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("LEER"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("1234"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("read word   ******* (set, not shown)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("full word   ******* (set, not shown)"), std::string::npos) << r.out;
    for (const char* field : {"port        1  (COM1 -> /dev/null)", "speed       9600 bit/s", "stop bits   1",
                              "language    E  (Spanish)", "modem text  \"ATDT5550\"", "display     C  (colour)"})
        EXPECT_NE(r.out.find(field), std::string::npos) << field << "\n" << r.out;

    // A damaged record is shown as it is, what the program would not take said so.
    std::string bytes = read_file(config);
    bytes[18] = 40;  // port 40
    bytes[16] = 'Z';
    write_file(config, bytes);
    r = tool("show " + shell_quote(config));
    EXPECT_NE(r.out.find("40  (not a port the program opens"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Z  (not a language letter"), std::string::npos) << r.out;
}

TEST(ConfigSuite, ASuiteIsLaidOutWithTheDataFilesItsDirectoriesAndThePortEntry) {
    TempDir dir;
    std::string suite = dir / "relays";
    CommandRun r = run_command(
        dir, config_tool() + " suite " + shell_quote(suite) +
                 " --port 3 --port-device /dev/null --read-word R --full-word 4321 --language I --speed 19200");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* name :
         {"MSJPROGE.CMP", "MSJPROGI.CMP", "MSJKVXE.CMP", "MSJKVXI.CMP", "conexion.win", "MODELKVX.DBF"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_file(suite + "/KVX/" + name), read_file(data_file(name)));
    }
    for (const char* sub : {"ajs", "crv", "SUC", "COR", "OSC", "POT", "EVE", "REP"})
        EXPECT_TRUE(fs::is_directory(suite + "/KVX/" + sub)) << sub;
    EXPECT_EQ(fs::read_symlink(suite + "/COM3"), "/dev/null");
    ConfigRecord c{};
    std::string bytes = read_file(suite + "/varodine.cfg");
    ASSERT_EQ(bytes.size(), 64u);
    config_from_bytes(reinterpret_cast<const uint8_t*>(bytes.data()), c);
    EXPECT_EQ(c.port_number, 3);
    EXPECT_EQ(c.line_speed, 19200);
    EXPECT_EQ(c.stop_bits, 1);
    EXPECT_EQ(c.language, 'I');
    EXPECT_STREQ(c.read_word, "R");
    EXPECT_STREQ(c.full_word, "4321");
    EXPECT_EQ(c.display_kind, 'C');

    // A second layout over it would replace the configuration: refused, the file as it was.
    r = run_command(dir, config_tool() + " suite " + shell_quote(suite) + " --read-word A --full-word B");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("varodine.cfg exists"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(suite + "/varodine.cfg"), bytes);
}

TEST(ConfigSuite, ARefusedSuiteLeavesNothingBehind) {
    TempDir dir;
    std::string suite = dir / "relays";
    struct Case {
        const char* args;
        const char* reason;
    } cases[] = {
        {"--read-word R --full-word F --port 36", "1 to 35"},
        {"--read-word R --full-word F --port-device ttyUSB0", "full path"},
        {"--read-word R --full-word F --port-device /etc/hostname", "not a serial device"},
        {"--read-word R --full-word F --port-device tcp:host", "tcp:HOST:PORT"},
        {"--read-word R --full-word F --port-device tcp:host:99999", "1 to 65535"},
        {"--read-word R --full-word F --modem 123456789012345678901234567", "at most 26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        CommandRun r = run_command(dir, config_tool() + " suite " + shell_quote(suite) + " " + c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(exists(suite));
    }
    // Without its access words a suite would have none: a usage error.
    CommandRun r = run_command(dir, config_tool() + " suite " + shell_quote(suite));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--read-word W --full-word W"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(suite));
}

TEST(ConfigSuite, ADeviceServerIsATextFileNamingIt) {
    TempDir dir;
    std::string suite = dir / "relays";
    CommandRun r = run_command(dir, config_tool() + " suite " + shell_quote(suite) +
                                        " --port-device tcp:serial-server.local:4001 --read-word R --full-word F");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(suite + "/COM1"), "tcp:serial-server.local:4001\n");
    r = run_command(dir, config_tool() + " show " + shell_quote(suite + "/varodine.cfg"));
    EXPECT_NE(r.out.find("COM1 holds tcp:serial-server.local:4001"), std::string::npos) << r.out;
}

// The build lays out its demo suite only when it has no configuration: one the user changed
// stays as the user left it, build after build.
TEST(DemoSuite, TheBuildNeverWritesOverAConfigurationTheUserChanged) {
    TempDir dir;
    const std::string suite = dir / "suite";
    fs::create_directories(suite + "/KVX");
    for (const char* name :
         {"MSJPROGE.CMP", "MSJPROGI.CMP", "MSJKVXE.CMP", "MSJKVXI.CMP", "conexion.win", "MODELKVX.DBF"})
        fs::copy_file(data_file(name), suite + "/KVX/" + name);
    const std::string lay_out = std::string(TELVARA_CMAKE_COMMAND) + " -DCONFIG_TOOL=" + shell_quote(config_tool()) +
                                " -DSUITE=" + shell_quote(suite) + " -P " +
                                shell_quote(source_dir() + "/data/demo_config.cmake");
    CommandRun r = run_command(dir, lay_out);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(run_command(dir, config_tool() + " set " + shell_quote(suite + "/varodine.cfg") + " --language I").status,
              0);
    const std::string changed = read_file(suite + "/varodine.cfg");
    r = run_command(dir, lay_out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(suite + "/varodine.cfg"), changed);
    EXPECT_EQ(changed[16], 'I');
}

// scripts/run-demo --help says what it does, and starts nothing.
TEST(DemoSuite, RunDemoHelpSaysWhatItDoes) {
    TempDir dir;
    CommandRun r = run_command(dir, source_dir() + "/scripts/run-demo --help");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("usage: scripts/run-demo [--english | --spanish]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("never writes over that configuration"), std::string::npos) << r.out;
    r = run_command(dir, source_dir() + "/scripts/run-demo --bogus");
    EXPECT_EQ(r.status, 2);
}

// Every program says what it is with --help and prints the one version with --version; telvara
// does so only for a single argument (the launcher passes two), without a terminal.
TEST(ProgramVersions, EveryProgramPrintsTheVersionAndItsHelp) {
    TempDir dir;
    for (const char* program : {"telvara", "telvara-sim", "telvara-curve", "telvara-config"}) {
        SCOPED_TRACE(program);
        CommandRun r = run_command(dir, binary(program) + " --version");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, std::string(program) + " " + TELVARA_VERSION + "\n");
        r = run_command(dir, binary(program) + " --help");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
    }
    CommandRun r = run_command(dir, binary("telvara") + " --help");
    const std::string parts[] = {"KVX protective relays", "telvara-config suite",
                                 "cd ~/relays/KVX && telvara ACCESS-WORD RUN-MODE",
                                 "Data files of this program: " + fs::canonical(build_dir() + "/suite/KVX").string()};
    for (const std::string& part : parts) EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    // Anything else alone is still the usage error; two arguments are the launcher's, run as ever.
    r = run_command(dir, binary("telvara") + " --helpme");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    fs::create_directory(dir / "KVX");
    r = run_command(dir, "cd " + shell_quote(dir / "KVX") + " && " + binary("telvara") + " --help 4");
    EXPECT_EQ(r.out.find("KVX protective relays"), std::string::npos) << r.out;
}

// An installed tree, moved after it was installed: the programs find the data files beside them,
// a suite is laid out from them, and the installed program runs in it against the simulator.
TEST(InstalledTree, ProgramsFindTheirDataBesideThemWhereverTheTreeIs) {
    TempDir dir;
    CommandRun r = run_command(dir, std::string(TELVARA_CMAKE_COMMAND) + " --install " + shell_quote(build_dir()) +
                                        " --prefix " + shell_quote(dir / "first"));
    ASSERT_EQ(r.status, 0) << r.err;
    fs::rename(dir / "first", dir / "moved");
    const std::string prefix = dir / "moved";
    for (const char* p :
         {"bin/telvara", "bin/telvara-sim", "bin/telvara-curve", "bin/telvara-config", "share/telvara/KVX/MSJPROGE.CMP",
          "share/telvara/KVX/conexion.win", "share/telvara/KVX/MODELKVX.DBF", "share/man/man1/telvara.1.gz",
          "share/man/man1/telvara-config.1.gz", "share/doc/telvara/guide.md"})
        EXPECT_TRUE(exists(prefix + "/" + p)) << p;
    EXPECT_FALSE(exists(prefix + "/share/telvara/KVX/varodine.cfg"));  // the demo's is the build's own

    r = run_command(dir, prefix + "/bin/telvara --help");
    EXPECT_NE(r.out.find("Data files of this program: " + prefix + "/share/telvara/KVX"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The guide: " + prefix + "/bin/../share/doc/telvara/guide.md"), std::string::npos) << r.out;

    const std::string suite = dir / "relays";
    r = run_command(dir, prefix + "/bin/telvara-config suite " + shell_quote(suite) +
                             " --read-word R --full-word 1234 --language I");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(suite + "/KVX/MSJPROGI.CMP"), read_file(prefix + "/share/telvara/KVX/MSJPROGI.CMP"));

    SimProcess sim(suite + "/COM1", {"--relay", "1", "--model", "KVX1201A", "--no-drift"});
    ASSERT_TRUE(sim.running());
    TmuxSession term(prefix + "/bin/telvara 1234 4", suite + "/KVX");
    ASSERT_TRUE(term.wait_for("Relay number")) << [&] {
        std::string s;
        for (auto& row : term.screen()) s += row + "\n";
        return s;
    }();
    term.send_keys({"1", "Enter"});
    EXPECT_TRUE(term.wait_for("KVX1201A"));
}

}  // namespace
