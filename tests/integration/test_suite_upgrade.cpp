// A suite after a newer package, and the program started where there is no suite: telvara-config
// refresh brings the suite's data files up to the installed ones and keeps every other file of it,
// the program says when a suite's data files are older than its own, and a start outside a suite
// says what is missing and how to make one, in the configured language.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "config/config.h"
#include "support/command_run.h"
#include "support/paths.h"
#include "support/suite.h"
#include "support/tmux.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// `command` run in the directory `cwd`.
CommandRun run_in(const TempDir& scratch, const std::string& cwd, const std::string& command) {
    return run_command(scratch, "cd " + shell_quote(cwd) + " && " + command);
}

// Every file of `dir` (links by where they point) with its bytes, data files of the module left out.
std::map<std::string, std::string> suite_files(const std::string& dir, const std::string& data_dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::string rel = fs::relative(e.path(), dir).string();
        const bool data_file = rel.rfind("KVX/", 0) == 0 && rel.find('/', 4) == std::string::npos &&
                               fs::exists(data_dir + "/" + rel.substr(4));
        if (e.is_symlink()) {
            files[rel] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_regular_file() && !data_file) {
            files[rel] = read_file(e.path().string());
        } else if (e.is_directory()) {
            files[rel + "/"] = "";
        }
    }
    return files;
}

// The catalogue `name` as the earlier package's: compiled from its source without the messages
// from 1660 on, those of the notice itself among them, which that package did not have.
void write_earlier_catalogue(const TempDir& scratch, const std::string& name, const std::string& to) {
    std::ifstream in(source_dir() + "/data/catalogs/" + name + ".txt");
    std::string text;
    for (std::string line; std::getline(in, line);)
        if (std::atoi(line.c_str()) < 1660) text += line + "\n";
    write_file(scratch / "earlier.txt", text);
    ASSERT_EQ(
        std::system(
            (binary("build_catalog") + " " + shell_quote(scratch / "earlier.txt") + " " + shell_quote(to)).c_str()),
        0);
}

std::string screen_text(const TmuxSession& term) {
    std::string s;
    for (const std::string& row : term.screen()) s += row + "\n";
    return s;
}

// A suite laid out by an earlier package (its catalogues older, no stamp or an older one), then
// used: a changed configuration, port entries, settings, curve and record files, a launcher.
struct EarlierSuite : ::testing::TestWithParam<const char*> {
    TempDir scratch;
    std::string suite = scratch / "relays";
    std::string module = suite + "/KVX";
    std::string data = build_dir() + "/suite/KVX";
    CommandRun config(const std::string& args) {
        return run_in(scratch, scratch.path(), binary("telvara-config") + " " + args);
    }
    void SetUp() override {
        ASSERT_EQ(config("suite " + shell_quote(suite) + " --read-word LEER --full-word 1234").status, 0);
        write_earlier_catalogue(scratch, "MSJPROGE", module + "/MSJPROGE.CMP");
        write_earlier_catalogue(scratch, "MSJPROGI", module + "/MSJPROGI.CMP");
        if (*GetParam())
            write_file(module + "/DATA.VER", std::string(GetParam()) + "\n");
        else
            unlink((module + "/DATA.VER").c_str());
        ASSERT_EQ(config("set " + shell_quote(suite + "/varodine.cfg") + " --language I --speed 19200").status, 0);
        fs::create_symlink("/dev/ttyS3", suite + "/COM1");
        write_file(suite + "/COM2", "tcp:192.0.2.10:4001\n");
        write_file(suite + "/kovel.exe", "#!/bin/sh\n");
        write_file(module + "/ajs/REL1.AJS", "settings of relay 1");
        write_file(module + "/crv/CURVA1.CRV", "a curve");
        write_file(module + "/SUC/REL1.SUC", "events");
        write_file(module + "/notes.txt", "the user's own file in the module directory");
    }
};

TEST_P(EarlierSuite, RefreshReplacesTheDataFilesSaysWhichAndKeepsEverythingElse) {
    const auto before = suite_files(suite, data);
    const std::string config_before = read_file(suite + "/varodine.cfg");

    // The program says, at start, that the suite's data files are older than its own.
    {
        TmuxSession term(binary("telvara") + " 1234 1", module);
        ASSERT_TRUE(term.wait_for("older than the program's")) << screen_text(term);
        EXPECT_TRUE(
            term.wait_for(*GetParam() ? std::string("in the suite: ") + GetParam() : "in the suite: no version"))
            << screen_text(term);
        EXPECT_TRUE(term.wait_for("installed:    3.")) << screen_text(term);
        EXPECT_TRUE(term.wait_for("telvara-config refresh ..")) << screen_text(term);
    }

    CommandRun r = config("refresh " + shell_quote(suite));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(*GetParam() ? "  replaced  DATA.VER MSJPROGE.CMP MSJPROGI.CMP\n  unchanged"
                                     : "  replaced  MSJPROGE.CMP MSJPROGI.CMP\n  added     DATA.VER\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(*GetParam() ? std::string("(of version ") + GetParam() + ")" : "(of no version)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("unchanged MODELKVX.DBF"), std::string::npos) << r.out;
    for (const auto& e : fs::directory_iterator(data)) {
        if (!e.is_regular_file()) continue;
        EXPECT_EQ(read_file(module + "/" + e.path().filename().string()), read_file(e.path().string())) << e.path();
    }
    EXPECT_EQ(suite_files(suite, data), before);
    EXPECT_EQ(read_file(suite + "/varodine.cfg"), config_before);

    // Up to date: a second refresh changes nothing, and the program starts without the notice.
    r = config("refresh " + shell_quote(suite));
    EXPECT_EQ(r.out.find("replaced"), std::string::npos) << r.out;
    TmuxSession term(binary("telvara") + " 1234 1", module);
    ASSERT_TRUE(term.wait_for("COM1 = /dev/ttyS3"))
        << screen_text(term);  // the port entry kept, after the notice's place
    EXPECT_EQ(screen_text(term).find("older than the program's"), std::string::npos) << screen_text(term);
}

INSTANTIATE_TEST_SUITE_P(Stamps, EarlierSuite, ::testing::Values("", "2.9.1"));

TEST(Refresh, ADirectoryThatIsNoSuiteIsRefusedAndLeftAsItIs) {
    TempDir scratch;
    fs::create_directory(scratch / "plain");
    CommandRun r =
        run_in(scratch, scratch.path(), binary("telvara-config") + " refresh " + shell_quote(scratch / "plain"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a suite"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(scratch / "plain"));
}

// The program started where there is no suite: what is missing and what to do, in the
// configuration's language (English without one), status 5, before any terminal is needed.
TEST(FirstRun, WhereThereIsNoSuiteTheProgramSaysWhatIsMissingAndHowToMakeOne) {
    TempDir scratch;
    const std::string empty = scratch / "empty";
    fs::create_directory(empty);
    TempSuite spanish;  // a Spanish configuration above a module directory whose data files went
    spanish.write_config(TempSuite::default_config());
    for (const auto& e : fs::directory_iterator(spanish.module()))
        if (e.is_regular_file()) fs::remove(e.path());
    TempSuite english;  // the suite directory itself, not its module directory
    ConfigRecord c = TempSuite::default_config();
    c.language = 'I';
    english.write_config(c);
    struct Case {
        std::string where;
        std::vector<std::string> said;
    } cases[] = {
        {empty,
         {"telvara: No suite here: " + fs::canonical(empty).string() + " holds neither the configuration",
          "telvara-config suite ~/relays", "cd ~/relays/KVX && telvara 1234 4"}},
        {spanish.module(),
         {"telvara: No hay suite aquí: ", "no tiene ninguno de los ficheros de datos", "telvara-config refresh .."}},
        {english.suite(), {"No suite here: ", "This is a suite", "cd KVX && telvara WORD 4"}},
    };
    for (const Case& k : cases) {
        CommandRun r = run_in(scratch, k.where, binary("telvara") + " 1234 4");
        EXPECT_EQ(r.status, 5) << k.where << "\n" << r.err;
        for (const std::string& s : k.said) EXPECT_NE(r.err.find(s), std::string::npos) << k.where << "\n" << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
