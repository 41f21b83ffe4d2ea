// The journal of writes as telvara-cli keeps it against the relay simulator: one entry for each
// group written with what the relay held before, what was sent and what it was read back to hold;
// a journal that cannot be written keeps the write off the line; the check's exit statuses; and
// the settings sheet, printed by a real browser and read back from its PDF.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_run.h"
#include "support/paths.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/text_checks.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

struct JournalCli : ::testing::Test {
    TempSuite suite;
    TempDir work;
    std::unique_ptr<SimProcess> sim;

    void SetUp() override {
        suite.write_config(TempSuite::default_config());
        sim = std::make_unique<SimProcess>(suite.suite() + "/COM1", std::vector<std::string>{"--no-drift"});
        ASSERT_TRUE(sim->running());
    }
    std::string journal_dir() const { return suite.suite() + "/JOURNAL"; }
    CliRun cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        std::vector<std::string> all = {"--suite", suite.suite(), "--relay", "1", "--language", "I"};
        all.insert(all.end(), args.begin(), args.end());
        return run_cli(work.path(), all, "", env, false);
    }
    // A settings file of the relay's values with the phase pickup (P.0) changed.
    std::string file_with_pickup(double value) {
        CliRun read = cli({"show", "--format", "json"});
        EXPECT_EQ(read.status, 0) << read.output;
        nlohmann::json doc = nlohmann::json::parse(read.output);
        doc["groups"]["P"][0]["value"] = value;
        write_file(work / "changed.json", doc.dump());
        CliRun import = cli({"import", "changed.json", "--out", "CHANGED.AJS"});
        EXPECT_EQ(import.status, 0) << import.output;
        return "CHANGED.AJS";
    }
    // Frames of a write or of a command (the access code too) the relay received.
    size_t writes_and_commands() const {
        size_t n = 0;
        for (const SimLogLine& l : sim->received())
            if (l.bytes.size() > 7 && ((l.bytes[5] == 'A' && l.bytes[6] == 'E') || l.bytes[5] == 'O')) ++n;
        return n;
    }
    std::string journal_text() const {
        std::string all;
        DIR* d = opendir(journal_dir().c_str());
        if (!d) return all;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') all += read_file(journal_dir() + "/" + e->d_name);
        closedir(d);
        return all;
    }
};

TEST_F(JournalCli, AWriteGivesOneEntryWithBeforeSentAndReadBackAndTheChainVerifies) {
    std::string file = file_with_pickup(20.5);
    CliRun w =
        cli({"write", "--in", file, "--group", "P", "--yes", "--backup", "BEFORE.AJS"}, {"TELVARA_ACCESS_WORD=1234"});
    ASSERT_EQ(w.status, 0) << w.output;

    CliRun listed = cli({"journal", "--format", "json"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    nlohmann::json writes = nlohmann::json::parse(listed.output);
    ASSERT_EQ(writes.size(), 1u) << listed.output;
    const nlohmann::json& e = writes[0];
    EXPECT_EQ(e["relay"], 1);
    EXPECT_EQ(e["model"], "KVX1201A");
    EXPECT_TRUE(contains(e["identification"], "KVX1201A")) << e.dump();
    EXPECT_EQ(e["program"], "telvara-cli");
    EXPECT_EQ(e["port"], "COM1");
    EXPECT_EQ(e["speed"], 9600);
    EXPECT_EQ(e["what"], "P");
    EXPECT_EQ(e["status"], "verified");
    EXPECT_EQ(e["result"], "Written and verified: 17 values");
    ASSERT_EQ(e["items"].size(), 1u) << e.dump();
    EXPECT_EQ(e["items"][0]["label"], "Phase pickup");
    EXPECT_EQ(e["items"][0]["unit"], "A");
    EXPECT_EQ(e["items"][0]["before"], "15.00");
    EXPECT_EQ(e["items"][0]["sent"], "20.50");
    EXPECT_EQ(e["items"][0]["read"], "20.50");
    // The backup and the file written from, by name and SHA-256.
    ASSERT_EQ(e["files"].size(), 2u);
    EXPECT_EQ(e["files"][0]["role"], "backup");
    EXPECT_EQ(e["files"][0]["name"], work.path() + "/BEFORE.AJS");
    EXPECT_EQ(e["files"][1]["name"], work.path() + "/CHANGED.AJS");
    EXPECT_EQ(e["files"][1]["sha256"].get<std::string>().size(), 64u);
    // The access word never reaches the journal.
    std::string raw = journal_text();
    EXPECT_FALSE(shows_secret(raw, "1234")) << raw;

    CliRun text = cli({"journal", "--relay", "1"});
    EXPECT_TRUE(contains(text.output, "Phase pickup (A): 15.00 / 20.50 / 20.50")) << text.output;
    EXPECT_FALSE(contains(cli({"journal", "--relay", "2"}).output, "#1"));

    CliRun ok = cli({"journal", "verify"});
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_TRUE(contains(ok.output, "Journal intact: 2 entries")) << ok.output;
    // A file it names changed since: the check says which, with status 1.
    write_file(work / "BEFORE.AJS", "changed");
    CliRun changed = cli({"journal", "verify"});
    EXPECT_EQ(changed.status, 1) << changed.output;
    EXPECT_TRUE(contains(changed.output, "File changed since the journal named it: " + work.path() + "/BEFORE.AJS"))
        << changed.output;
}

TEST_F(JournalCli, AWriteThatWentOutButWasNotReadBackSaysSo) {
    std::string file = file_with_pickup(20.5);
    // The relay takes the write (its fourth request) and then answers nothing.
    sim.reset();
    sim = std::make_unique<SimProcess>(suite.suite() + "/COM1",
                                       std::vector<std::string>{"--no-drift", "--fault", "silence@5"});
    ASSERT_TRUE(sim->running());
    CliRun w = cli({"write", "--in", file, "--group", "P", "--yes", "--no-backup"}, {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(w.status, 3) << w.output;
    nlohmann::json writes = nlohmann::json::parse(cli({"journal", "--format", "json"}).output);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0]["status"], "unverified") << writes.dump();
    EXPECT_EQ(writes[0]["result"], "The relay did not answer the read-back: its values are unknown");
    EXPECT_EQ(writes[0]["items"][0]["sent"], "20.50");
    EXPECT_EQ(writes[0]["items"][0]["read"], "");
}

// Makes a directory that nobody may make files in, the administrator included; false when this
// file system cannot.
bool make_unwritable(const std::string& dir) {
    if (geteuid() != 0) return chmod(dir.c_str(), 0555) == 0;
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done =
        ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    close(fd);
    return done;
}
void make_writable(const std::string& dir) {
    chmod(dir.c_str(), 0755);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
}

TEST_F(JournalCli, AJournalThatCannotBeWrittenKeepsTheWriteOffTheLine) {
    std::string file = file_with_pickup(20.5);
    // Forced: the relay may hold these values already, and an unforced write would send nothing.
    const std::vector<std::string> write = {"write", "--in", file, "--group", "P", "--yes", "--no-backup", "--force"};
    const std::vector<std::string> word = {"TELVARA_ACCESS_WORD=1234"};
    // One write journalled, so that the full disk meets a file with entries in it.
    ASSERT_EQ(cli(write, word).status, 0);
    const std::string before = journal_text();
    const size_t sent_before = writes_and_commands();

    // A full disk: the program's files may not grow by the entry (only by a part of it).
    {
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &old);
        rlimit was{};
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit limit{rlim_t(before.size() + 40), was.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::string> all = {"--suite", suite.suite(), "--relay", "1", "--language", "I"};
        all.insert(all.end(), write.begin(), write.end());
        CliStart started = start_cli(work.path(), all, word, false);
        setrlimit(RLIMIT_FSIZE, &was);
        sigaction(SIGXFSZ, &old, nullptr);
        CliRun full = finish_cli(started);
        EXPECT_EQ(full.status, 8) << full.output;
        EXPECT_TRUE(contains(full.output, "The journal cannot be written: nothing sent")) << full.output;
        EXPECT_TRUE(contains(full.output, "File too large")) << full.output;
    }
    EXPECT_EQ(writes_and_commands(), sent_before);
    EXPECT_EQ(journal_text(), before);

    // A directory where no file can be made: a new journal directory of its own.
    TempDir other;
    if (!make_unwritable(other.path())) GTEST_SKIP() << "this file system cannot make a directory unwritable to root";
    CliRun ro = cli(write, {"TELVARA_ACCESS_WORD=1234", "TELVARA_JOURNAL=" + other.path()});
    make_writable(other.path());
    EXPECT_EQ(ro.status, 8) << ro.output;
    EXPECT_TRUE(contains(ro.output, "The journal cannot be written: nothing sent")) << ro.output;
    EXPECT_TRUE(contains(ro.output, geteuid() == 0 ? "Operation not permitted" : "Permission denied")) << ro.output;
    EXPECT_EQ(writes_and_commands(), sent_before);
    EXPECT_TRUE(cli({"journal", "verify"}).status == 0);
}

TEST_F(JournalCli, TheCheckSaysIntactBrokenOrUnusableByItsStatus) {
    std::string file = file_with_pickup(20.5);
    ASSERT_EQ(cli({"write", "--in", file, "--group", "P", "--yes", "--no-backup"}, {"TELVARA_ACCESS_WORD=1234"}).status,
              0);
    std::vector<std::string> months;
    DIR* d = opendir(journal_dir().c_str());
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') months.push_back(e->d_name);
    closedir(d);
    ASSERT_EQ(months.size(), 1u);
    const std::string path = journal_dir() + "/" + months[0];
    const std::string intact = read_file(path);
    EXPECT_EQ(cli({"journal", "verify"}).status, 0);

    // The outcome's line without its opening: the entry in its place is named, status 1.
    write_file(path, intact.substr(intact.find('\n') + 1));
    CliRun broken = cli({"journal", "verify"});
    EXPECT_EQ(broken.status, 1) << broken.output;
    EXPECT_TRUE(
        contains(broken.output, "Entry out of place: entry 2, " + months[0] + " line 1; expected there: entry 1"))
        << broken.output;
    // Spanish from the catalogues.
    CliRun spanish = cli({"--language", "E", "journal", "verify"});
    EXPECT_TRUE(contains(spanish.output, "Entrada fuera de su sitio")) << spanish.output;

    // A journal file that is no file: status 5, and nothing is written past it.
    unlink(path.c_str());
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    CliRun unusable = cli({"journal", "verify"});
    EXPECT_EQ(unusable.status, 5) << unusable.output;
    EXPECT_TRUE(contains(unusable.output, "Journal file unusable: " + months[0])) << unusable.output;
    CliRun refused =
        cli({"write", "--in", file, "--group", "P", "--yes", "--no-backup", "--force"}, {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(refused.status, 8) << refused.output;
    rmdir(path.c_str());
}

}  // namespace

namespace {

bool installed(const char* program) {
    std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TEST_F(JournalCli, TheSheetIsSelfContainedAndItsPdfHoldsEveryValueOfTheFile) {
    std::string file = file_with_pickup(20.5);
    ASSERT_EQ(cli({"write", "--in", file, "--group", "P", "--yes", "--no-backup"}, {"TELVARA_ACCESS_WORD=1234"}).status,
              0);
    std::string curve_cmd = binary("telvara-curve") + " --output " + shell_quote(work / "SI.CRV") +
                            " --number 5 --formula 0.02 0.14 --multiples 2 20 >/dev/null";
    ASSERT_EQ(std::system(curve_cmd.c_str()), 0);
    CliRun made = cli({"sheet", file, "--curve", "SI.CRV", "--out", "sheet.html"});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string html = read_file(work / "sheet.html");
    // Nothing from outside: no address, no linked sheet, script or image.
    for (const char* outside :
         {"http:", "https:", "//", "src=", "href=", "url(", "@import", "<link", "<script", "<img"})
        EXPECT_FALSE(contains(html, outside)) << outside;
    EXPECT_TRUE(contains(html, "<svg")) << "the curve";
    EXPECT_TRUE(contains(html, "break-before: page"));
    EXPECT_TRUE(contains(html, "Checked by"));
    EXPECT_TRUE(contains(html, "Written and verified: 17 values")) << "the relay's last write";

    // Every value of the file, as the other formats give it.
    nlohmann::json doc = nlohmann::json::parse(cli({"show", file, "--format", "json"}).output);
    std::vector<std::string> values;
    for (auto& [code, items] : doc["groups"].items())
        for (auto& item : items)
            if (!item["text"].get<std::string>().empty()) values.push_back(item["text"]);
    ASSERT_GT(values.size(), 15u);
    const std::string text = cli({"sheet", file, "--format", "text"}).output;
    for (const std::string& v : values) EXPECT_TRUE(contains(text, ": " + v)) << v << "\n" << text;

    // Of the relay itself: its identification and line, read now.
    const std::string of_relay = cli({"sheet", "--format", "text"}).output;
    EXPECT_TRUE(contains(of_relay, "Identification: KVX 14   KVX1201A")) << of_relay;
    EXPECT_TRUE(contains(of_relay, "Line: COM1 = ")) << of_relay;
    EXPECT_TRUE(contains(of_relay, "Source: the relay")) << of_relay;
    EXPECT_TRUE(contains(of_relay, "Phase pickup: 20.50 A")) << of_relay;

    // A value outside its rule is marked, in both forms: the phase pickup at 1 A (the rule
    // begins at 2), in a copy of the file with its float changed (after the header and "G").
    std::string bytes = read_file(work / file);
    const float low = 1.0f;
    ASSERT_GT(bytes.size(), 100u);
    std::memcpy(bytes.data() + 96, &low, 4);
    write_file(work / "LOW.AJS", bytes);
    const std::string low_text = cli({"sheet", "LOW.AJS", "--format", "text"}).output;
    EXPECT_TRUE(contains(low_text, "Phase pickup: 1.00 (0x3F800000) A  ! outside its rule")) << low_text;
    EXPECT_FALSE(contains(low_text, "Ground pickup: 12 x0.1 A  !")) << low_text;
    EXPECT_TRUE(contains(cli({"sheet", "LOW.AJS"}).output, "<tr class=\"outside\"><td>Phase pickup</td>"));
    // One above its rule (the instantaneous delay at 60000 ms, rule 10 / 500) is shown as the
    // file holds it, never as the number a signed 16-bit reading makes of it.
    const uint16_t long_delay = 60000;
    std::memcpy(bytes.data() + 102, &long_delay, 2);
    write_file(work / "LONG.AJS", bytes);
    for (const char* format : {"text", "html"}) {
        const std::string out = cli({"sheet", "LONG.AJS", "--format", format}).output;
        EXPECT_TRUE(contains(out, "60000 (0xEA60)")) << out;
        EXPECT_FALSE(contains(out, "-5536")) << out;
    }

    if (!installed("chromium") || !installed("pdftotext"))
        GTEST_SKIP() << "chromium or pdftotext is not installed (scripts/setup installs chromium and poppler-utils)";
    TempDir profile;
    std::string cmd =
        "timeout 90 chromium --headless --disable-gpu --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir=" +
        shell_quote(profile.path()) + (geteuid() == 0 ? " --no-sandbox" : "") +
        " --no-pdf-header-footer --print-to-pdf=" + shell_quote(work / "sheet.pdf") + " " +
        shell_quote("file://" + (work / "sheet.html")) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string to_text =
        "pdftotext -layout " + shell_quote(work / "sheet.pdf") + " " + shell_quote(work / "sheet.txt");
    ASSERT_EQ(std::system(to_text.c_str()), 0);
    const std::string pdf = read_file(work / "sheet.txt");
    for (const std::string& v : values) EXPECT_TRUE(contains(pdf, v)) << v << "\n" << pdf;
    EXPECT_TRUE(contains(pdf, "Settings sheet"));
    EXPECT_TRUE(contains(pdf, "Set by"));
}

}  // namespace
