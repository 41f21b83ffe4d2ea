// The journal's chain: SHA-256 against the standard vectors, entries appended and read back, and
// the check that names the first entry changed, removed, inserted or moved; the append's refusal
// of a link and its cut back after a failed write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "os/save_file.h"
#include "os/sha256.h"
#include "protocol/journal.h"
#include "support/paths.h"

using namespace testing_support;

namespace {

// The message lengths are picked around SHA-256's 64-byte block, whose padding needs at least 9
// bytes after the message. The empty text and "abc" fit one block.
TEST(Sha256, GivesTheStandardDigests) {
    EXPECT_EQ(os::sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(os::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: with the 9 bytes of padding that makes 65, so the padding alone spills into a
    // second block.
    EXPECT_EQ(os::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // 112 bytes: the message itself crosses a block boundary, and its 48 bytes in the second block
    // still leave room for the padding.
    EXPECT_EQ(os::sha256_hex("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
                             "mnopqrsmnopqrstnopqrstu"),
              "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A million 'a' added in uneven pieces: the pieces do not matter.
    os::Sha256 h;
    // 997 is no multiple of 64, so each piece ends 37 bytes further into a block than the one
    // before. 1003 pieces make 999991 bytes, and the last one is cut to 9.
    std::string piece(997, 'a');
    size_t left = 1000000;
    while (left > 0) {
        size_t n = std::min(left, piece.size());
        h.add(piece.data(), n);
        left -= n;
    }
    EXPECT_EQ(h.hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Fills in what a caller supplies and leaves seq, prev and hash alone: append_entry sets those
// through its reference, which is why the tests keep the entry in a variable and read them
// afterwards.
journal::Entry entry(int relay, const std::string& sent) {
    journal::Entry e;
    // The month in this time picks the journal file, here 2027-01.jsonl.
    e.time = "2027-01-04T20:15:00Z";
    e.user = "ana";
    e.host = "taller";
    e.program = "telvara-cli";
    e.version = "3.0.0";
    e.port = "COM1";
    e.device = "/dev/ttyUSB0";
    e.speed = 9600;
    e.relay = relay;
    e.model = "KVX1201A";
    e.identification = "KVX 14   KVX1201A";
    e.kind = "write";
    e.what = "P";
    // Quotes and a line break have to be escaped in the file: a raw line break would split the
    // entry over two lines.
    e.title = "Protection \"settings\"\n";
    e.items.push_back({"Phase pickup", "A", "15.00", sent, ""});
    return e;
}

// The line ends are dropped, so a last line without one looks the same here as a complete one.
// Tests that care about it compare the raw bytes with read_file.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Replaces the whole file and ends each line with a line break, so lines from lines_of put back
// unaltered give the same file again.
void put_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    write_file(path, all);
}

TEST(Journal, EntriesAreChainedAcrossMonthsAndReadBackAsWritten) {
    TempDir dir;
    journal::Entry a = entry(1, "20.50");
    ASSERT_TRUE(journal::append_entry(dir.path(), a).ok());
    journal::Entry b = entry(2, "21.00");
    // One second into February: the entry goes to a new file, yet its number and prev must carry
    // on from January's last entry.
    b.time = "2027-02-01T00:00:01Z";
    b.files.push_back({"backup", dir.path() + "/none.AJS", std::string(64, 'a')});
    ASSERT_TRUE(journal::append_entry(dir.path(), b).ok());
    EXPECT_EQ(a.seq, 1u);
    EXPECT_EQ(a.prev, std::string(64, '0'));
    EXPECT_EQ(b.seq, 2u);
    EXPECT_EQ(b.prev, a.hash);
    EXPECT_EQ(journal::journal_files(dir.path()), (std::vector<std::string>{"2027-01.jsonl", "2027-02.jsonl"}));

    journal::Reading r = journal::read_journal(dir.path());
    ASSERT_EQ(r.lines.size(), 2u);
    ASSERT_TRUE(r.lines[0].entry && r.lines[1].entry);
    EXPECT_EQ(r.lines[0].entry->title, "Protection \"settings\"\n");
    // Writing the parsed entry out again must give the very bytes of the line, so reading loses
    // and reorders nothing.
    EXPECT_EQ(journal::entry_text(*r.lines[1].entry), r.lines[1].text);
    journal::Check c = journal::check_journal(r);
    EXPECT_EQ(c.entries, 2u);
    EXPECT_EQ(c.head, b.hash);
    // The chain stands; the backup it names is not there, which is said.
    ASSERT_EQ(c.findings.size(), 1u);
    EXPECT_EQ(c.findings[0].kind, journal::Finding::file_missing);
    // Both questions find entry b alone: the first by its relay in any month, the second by its
    // month, with -1 standing for any relay.
    EXPECT_EQ(journal::journal_writes(r, 2, "").size(), 1u);
    EXPECT_EQ(journal::journal_writes(r, -1, "2027-02").size(), 1u);
}

// Relay 1 on another line is another relay: the writes asked for by line are those of its device.
TEST(Journal, WritesOfOneRelayNumberOnTwoLinesAreToldApartByTheLine) {
    TempDir dir;
    // Relay, port and time are the same in all three, so only the device can tell them apart. They
    // get the numbers 1, 2 and 3.
    for (const char* device : {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB0"}) {
        journal::Entry e;
        e.time = "2027-01-04T20:15:00Z";
        e.kind = "write";
        e.relay = 1;
        e.port = "COM1";
        e.device = device;
        ASSERT_TRUE(journal::append_entry(dir.path(), e).ok());
    }
    journal::Reading r = journal::read_journal(dir.path());
    EXPECT_EQ(journal::journal_writes(r, 1, "").size(), 3u);
    std::vector<journal::Write> first = journal::journal_writes(r, 1, "", "/dev/ttyUSB0");
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].opening->seq, 1u);
    EXPECT_EQ(first[1].opening->seq, 3u);
    EXPECT_EQ(journal::journal_writes(r, 1, "", "/dev/ttyUSB1").size(), 1u);
}

TEST(Journal, TheCheckNamesTheFirstEntryChangedRemovedInsertedOrMoved) {
    TempDir dir;
    for (int k = 0; k < 5; ++k) {
        journal::Entry e = entry(1, std::to_string(20 + k) + ".00");
        ASSERT_TRUE(journal::append_entry(dir.path(), e).ok());
    }
    const std::string file = dir.path() + "/2027-01.jsonl";
    const std::vector<std::string> intact = lines_of(file);
    ASSERT_EQ(intact.size(), 5u);
    // The untouched journal has to pass first, or a finding below would prove nothing about the
    // tampering.
    ASSERT_TRUE(journal::check_journal(journal::read_journal(dir.path())).intact());

    struct Case {
        const char* what;
        std::function<void(std::vector<std::string>&)> tamper;
        journal::Finding::Kind kind;
        size_t line;   // of the entry named
        uint64_t seq;  // the entry named (0: no entry any more)
    };
    const std::vector<Case> cases = {
        {"one byte changed", [](auto& l) { l[2][l[2].find("22.00")] = '9'; }, journal::Finding::changed, 3, 0},
        {"one entry removed", [](auto& l) { l.erase(l.begin() + 1); }, journal::Finding::out_of_place, 2, 3},
        {"one entry inserted", [](auto& l) { l.insert(l.begin() + 2, l[0]); }, journal::Finding::out_of_place, 3, 1},
        {"two entries swapped", [](auto& l) { std::swap(l[3], l[4]); }, journal::Finding::out_of_place, 4, 5},
        {"the hash of one changed", [](auto& l) { l[1][l[1].size() - 3] ^= 1; }, journal::Finding::changed, 2, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from the intact lines and rewrites the file, so no damage carries over
        // to the next.
        std::vector<std::string> lines = intact;
        c.tamper(lines);
        put_lines(file, lines);
        journal::Check check = journal::check_journal(journal::read_journal(dir.path()));
        ASSERT_FALSE(check.findings.empty()) << c.what;
        // Only the first finding is compared, since one change may upset the entries behind it as
        // well.
        EXPECT_EQ(check.findings[0].kind, c.kind) << c.what;
        EXPECT_EQ(check.findings[0].line, c.line) << c.what;
        EXPECT_EQ(check.findings[0].seq, c.seq) << c.what;
    }
    // An entry forged with a right hash and chain in place of one removed is caught at the
    // next: its chain no longer holds.
    std::vector<std::string> lines = intact;
    put_lines(file, {lines[0], lines[1]});
    journal::Entry forged = entry(1, "99.00");
    ASSERT_TRUE(journal::append_entry(dir.path(), forged).ok());
    std::vector<std::string> now = lines_of(file);
    now.push_back(intact[3]);
    put_lines(file, now);
    journal::Check check = journal::check_journal(journal::read_journal(dir.path()));
    ASSERT_FALSE(check.findings.empty());
    EXPECT_EQ(check.findings[0].line, 4u);
    EXPECT_EQ(check.findings[0].seq, 4u);
}

TEST(Journal, AnAppendAfterADamagedLastEntryWritesNothing) {
    TempDir dir;
    journal::Entry a = entry(1, "20.50");
    ASSERT_TRUE(journal::append_entry(dir.path(), a).ok());
    const std::string file = dir.path() + "/2027-01.jsonl";
    std::string bytes = read_file(file);
    // Half an entry with no line end, as an interrupted write would leave it. There is no hash
    // here to chain to, so the append must refuse and must not mend the line either.
    write_file(file, bytes + "{\"seq\":2,\"half");
    journal::Entry b = entry(1, "21.00");
    journal::AppendFault f = journal::append_entry(dir.path(), b);
    EXPECT_EQ(f.kind, journal::AppendFault::damaged);
    EXPECT_NE(f.reason.find("2027-01.jsonl:2"), std::string::npos) << f.reason;
    EXPECT_EQ(read_file(file), bytes + "{\"seq\":2,\"half");
}

TEST(AppendFile, RefusesALinkAndKeepsTheModeOfTheFile) {
    TempDir dir;
    const std::string target = dir.path() + "/elsewhere";
    write_file(target, "kept");
    const std::string link = dir.path() + "/2027-01.jsonl";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    os::SaveOutcome o = os::append_file(link, "x", 1);
    EXPECT_EQ(o.fault, os::SaveFault::not_regular);
    // The target being unchanged shows that the link was not followed, not merely that a fault was
    // reported.
    EXPECT_EQ(read_file(target), "kept");

    const std::string plain = dir.path() + "/plain";
    write_file(plain, "a");
    ASSERT_EQ(chmod(plain.c_str(), 0640), 0);
    ASSERT_TRUE(os::append_file(plain, "bc", 2).ok());
    struct stat st {};
    ASSERT_EQ(stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(read_file(plain), "abc");
}

TEST(AppendFile, AWriteCutShortLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir.path() + "/2027-01.jsonl";
    write_file(path, std::string(100, 'a'));
    // A child whose files may not grow past 110 bytes: the disk is full after 10 of the 50.
    pid_t pid = fork();
    // The limit goes on a child because it holds for a whole process and would hit the other tests
    // too.
    if (pid == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with EFBIG,
        // which the append can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{110, 110};
        setrlimit(RLIMIT_FSIZE, &limit);
        os::SaveOutcome o = os::append_file(path, std::string(50, 'b').data(), 50);
        // _exit leaves without running the test program's exit handlers a second time, and the
        // exit status carries the verdict to the parent.
        _exit(o.fault == os::SaveFault::write_failed && o.system_error == EFBIG ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The 10 bytes that did go out must have been cut off again.
    EXPECT_EQ(read_file(path), std::string(100, 'a'));
}

}  // namespace
