// telvara-curve, the curve file writer, run as a program: the files it writes read back through
// the loader's own header and point readers, and everything that would not make a curve is
// refused with its reason and no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "curves/curve_table.h"
#include "curves/curve_writer.h"
#include "support/paths.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

// The exit status of one run, or -1 when there was none.
struct WriterRun {
    int status;
    std::string error;  // its error output
};

// The arguments go to the shell as they are, so callers must quote any path in them. Standard
// output is thrown away and error output collected in a file, which is read before it is removed,
// leaving the directory with only what the writer made.
WriterRun run_writer(const TempDir& dir, const std::string& args) {
    std::string err = dir / "stderr.txt";
    std::string cmd = binary("telvara-curve") + " " + args + " 2>" + shell_quote(err) + " >/dev/null";
    int status = std::system(cmd.c_str());
    WriterRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err)};
    unlink(err.c_str());
    return r;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

struct ReadBack {
    std::vector<uint8_t> bytes;
    CurveFileHeader header;
    std::vector<CurvePoint> points;
};

// Parses the file with the loader's functions. The size is checked first because they read from a
// bare pointer. A fatal assertion cannot be used in a function that returns a value, so a short
// file is reported and returned without points.
ReadBack read_back(const std::string& path) {
    ReadBack r;
    std::string s = read_file(path);
    r.bytes.assign(s.begin(), s.end());
    EXPECT_GE(r.bytes.size(), CURVE_HEADER_SIZE + CURVE_POINTS_AREA);
    if (r.bytes.size() < CURVE_HEADER_SIZE + CURVE_POINTS_AREA) return r;
    r.header = parse_curve_header(r.bytes.data());
    // The count comes from the file under test, so it is capped to keep a wrong one from leading
    // past the points area.
    for (size_t i = 0; i < r.header.point_count && i < MAX_CURVE_POINTS; ++i)
        r.points.push_back(parse_curve_point(r.bytes.data() + r.header.points_offset + i * CURVE_POINT_SIZE));
    return r;
}

TEST(CurveWriter, AFormulaFileHoldsItsPointsFromLowToHighMultiple) {
    TempDir dir;
    std::string out = dir / "SI.CRV";
    // No --count is given; the 20 points expected below are the writer's own choice.
    WriterRun r = run_writer(dir, "--output " + shell_quote(out) + " --number 5 --formula 0.02 0.14 --multiples 2 20");
    ASSERT_EQ(r.status, 0) << r.error;
    ReadBack f = read_back(out);
    EXPECT_EQ(std::memcmp(f.header.magic, CURVE_MAGIC, 4), 0);
    EXPECT_EQ(f.header.number, 5);
    EXPECT_NE(f.header.formula, 0);
    // Compared exactly, not within a tolerance: the numbers of the command line must reach the
    // file without rounding.
    EXPECT_EQ(f.header.exponent, 0.02);
    EXPECT_EQ(f.header.constant, 0.14);
    EXPECT_EQ(f.header.point_count, 20);
    EXPECT_EQ(f.header.points_offset, CURVE_HEADER_SIZE);
    EXPECT_NE(f.header.has_data, 0);
    EXPECT_EQ(f.bytes.size(), CURVE_HEADER_SIZE + CURVE_POINTS_AREA);  // no table asked for
    ASSERT_EQ(f.points.size(), 20u);
    // Multiples 2 to 20 evenly in logarithm; times of the formula, falling.
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // 20 points have 19 gaps, so the last one falls exactly on 20. The logarithm runs from
        // 0.301 to 1.301 in steps of 1/19.
        double log_m = std::log10(2.0) + (std::log10(20.0) - std::log10(2.0)) * double(i) / 19;
        EXPECT_NEAR(f.points[i].log_multiple, log_m, 1e-12);
        double m = std::pow(10.0, log_m);
        // The time is 0.14 / (M^0.02 - 1), stored as a logarithm: about 10.03 at multiple 2 and
        // 2.27 at 20.
        EXPECT_NEAR(f.points[i].log_time, std::log10(0.14 / (std::pow(m, 0.02) - 1)), 1e-9);
        if (i > 0) {
            EXPECT_LT(f.points[i].log_time, f.points[i - 1].log_time);
        }
    }
    // The unused points and the bytes not read are 0.
    for (size_t at = CURVE_HEADER_SIZE + 20 * CURVE_POINT_SIZE; at < f.bytes.size(); ++at) ASSERT_EQ(f.bytes[at], 0) << at;
    for (size_t at : {6, 19, 30, 37, 46, 61, 68, 73}) EXPECT_EQ(f.bytes[at], 0) << at;
}

TEST(CurveWriter, PointsAndTheFinishedTable) {
    TempDir dir;
    std::string points = dir / "points.txt";
    // Besides the four points, the text has a comment, an empty line, a CR LF ending, a tab and
    // leading blanks, all of which the reader must accept.
    write_file(points, "# very inverse, a few points\n2 13.5\n\n5 3.375\r\n  10\t1.5\n20 0.7105\n");
    std::string out = dir / "VI.CRV";
    WriterRun r = run_writer(dir, "--output " + shell_quote(out) + " --number 300 --points " + shell_quote(points) + " --table");
    ASSERT_EQ(r.status, 0) << r.error;
    ReadBack f = read_back(out);
    // 300 does not fit in one byte, so this also covers the high byte of the number.
    EXPECT_EQ(f.header.number, 300);
    EXPECT_EQ(f.header.formula, 0);
    EXPECT_EQ(f.header.point_count, 4);
    ASSERT_EQ(f.points.size(), 4u);
    // The third point is 10 1.5, and log10(10) is 1.
    EXPECT_NEAR(f.points[2].log_multiple, 1.0, 1e-12);
    EXPECT_NEAR(f.points[2].log_time, std::log10(1.5), 1e-12);

    // The table at table_offset: the samples of the points at 60 Hz, two words low byte first.
    ASSERT_EQ(f.bytes.size(), f.header.table_offset + CURVE_TABLE_SIZE);
    // The expected table is computed from the header and points just read back, so the comparison
    // is between the file's table and the one the library derives from the same data.
    Curves expected;
    expected.header = f.header;
    for (size_t i = 0; i < 4; ++i) expected.curve_points[i] = f.points[i];
    ASSERT_TRUE(compute_curve_table(expected, 60));
    for (size_t k = 0; k < CURVE_SAMPLE_COUNT; ++k) {
        // A sample takes 4 bytes, the multiple code first and then the time rate.
        const uint8_t* p = f.bytes.data() + f.header.table_offset + 4 * k;
        ASSERT_EQ(p[0] | (p[1] << 8), expected.curve_samples[k].multiple_code) << k;
        ASSERT_EQ(p[2] | (p[3] << 8), expected.curve_samples[k].time_rate) << k;
    }

    // Extremely inverse by formula with a count: 5 points and a table too.
    out = dir / "EI.CRV";
    r = run_writer(dir, "--output " + shell_quote(out) + " --number 7 --formula 2 80 --multiples 1.5 30 --count 5 --table");
    ASSERT_EQ(r.status, 0) << r.error;
    f = read_back(out);
    EXPECT_EQ(f.header.point_count, 5);
    EXPECT_NEAR(std::pow(10.0, f.points[4].log_multiple), 30, 1e-9);
    // At the low multiple the formula gives 80 / (2.25 - 1) = 64.
    EXPECT_NEAR(std::pow(10.0, f.points[0].log_time), 80 / (1.5 * 1.5 - 1), 1e-9);
}

TEST(CurveWriter, WhatMakesNoCurveIsRefusedWithNoFile) {
    TempDir dir;
    int files = 0;
    // Writes a points file and returns the option naming it. All cases are built before the first
    // run, so each file needs a name of its own; the counter provides it.
    auto points_file = [&](const std::string& text) {
        std::string path = dir / ("p" + std::to_string(++files) + ".txt");
        write_file(path, text);
        return "--points " + shell_quote(path);
    };
    std::string many;
    // Multiples 1 to 256 with times falling from 1000 to about 3.9: a proper curve except for
    // having one point too many.
    for (int i = 0; i < 256; ++i) many += std::to_string(1 + i) + " " + std::to_string(1000.0 / (1 + i)) + "\n";
    // Status 2 is for a command line that is wrong in itself, such as a missing option or a count
    // out of range; status 1 is for input that was understood but makes no curve. With multiple 1,
    // M^a - 1 is 0 and the time has no finite value; with 0.5 it is negative.
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* reason;  // a part of the message
    } cases[] = {
        {"M^a of 1 at the low multiple", "--formula 0.02 0.14 --multiples 1 20", 1, "no finite positive time"},
        {"M^a below 1", "--formula 0.02 0.14 --multiples 0.5 20", 1, "no finite positive time"},
        {"a negative exponent", "--formula -1 13.5 --multiples 2 20", 1, "no finite positive time"},
        {"a negative constant", "--formula 1 -13.5 --multiples 2 20", 1, "no finite positive time"},
        {"multiples that are no numbers", "--formula 1 13.5 --multiples 0 20", 1, "positive numbers"},
        {"the same multiple twice", "--formula 1 13.5 --multiples 5 5", 1, "times must fall"},
        {"one point by count", "--formula 1 13.5 --multiples 2 20 --count 1", 2, "2 to 255"},
        {"256 points by count", "--formula 1 13.5 --multiples 2 20 --count 256", 2, "2 to 255"},
        {"one point in the file", points_file("2 10\n"), 1, "2 to 255 points, not 1"},
        {"256 points in the file", points_file(many), 1, "more than 255"},
        {"times that rise", points_file("2 10\n5 20\n"), 1, "times must fall"},
        {"times that stay", points_file("2 10\n5 10\n"), 1, "times must fall"},
        {"a time of 0", points_file("2 10\n5 0\n"), 1, "positive numbers"},
        {"a line that is not two numbers", points_file("2 10\n5 1 3\n"), 1, "line 2"},
        {"text in place of a number", points_file("2 ten\n"), 1, "line 1"},
        {"no points file", "--points " + shell_quote(dir / "none.txt"), 1, "none.txt"},
        {"a directory as the points file", "--points " + shell_quote(dir.path()), 1, "not a regular file"},
        {"both kinds", "--formula 1 13.5 --multiples 2 20 " + points_file("2 10\n5 1\n"), 2, "exactly one"},
        {"neither kind", "", 2, "exactly one"},
        {"a number out of range", "--formula 1 13.5 --multiples 2 20 --number 65536", 2, "--number"},
        {"a formula without multiples", "--formula 1 13.5", 2, "--multiples"},
    };
    std::string out = dir / "OUT.CRV";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The range case brings its own --number 65536, one above the largest 16-bit value; every
        // other case gets a valid 1. The case is found by its name, so the two strings must be
        // changed together.
        std::string args = "--output " + shell_quote(out) + (std::string(c.name) == "a number out of range" ? "" : " --number 1 ") + " " + c.args;
        WriterRun r = run_writer(dir, args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        // All cases share one output name, so a file left by any of them would be noticed here.
        EXPECT_FALSE(exists(out));
    }
    // A refused file leaves the one that was there as it was.
    write_file(out, "old");
    EXPECT_EQ(run_writer(dir, "--output " + shell_quote(out) + " --number 1 " + points_file("2 10\n5 20\n")).status, 1);
    EXPECT_EQ(read_file(out), "old");
    // Without --output the run is a command line error, although the curve itself is valid.
    EXPECT_EQ(run_writer(dir, "--number 1 --formula 1 13.5 --multiples 2 20").status, 2);
}

}  // namespace

namespace {

// --output names a place to save a file: a device, a FIFO or a link to the writer's own output
// is refused with the reason and stays what it was; an existing file keeps its permissions.
TEST(CurveWriter, TheOutputIsARegularFileOrNothingIsWritten) {
    TempDir dir;
    // Opening a FIFO for writing normally waits for a reader. There is none here, so a writer that
    // simply opened it would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", (dir / "null").c_str()), 0);
    // The link is resolved in the writer's own process, where descriptor 1 is the /dev/null that
    // run_writer gave it.
    ASSERT_EQ(symlink("/proc/self/fd/1", (dir / "own-output").c_str()), 0);
    const std::string formula = " --number 5 --formula 0.02 0.14 --multiples 2 20";
    for (const char* name : {"fifo", "null", "own-output"}) {
        SCOPED_TRACE(name);
        WriterRun r = run_writer(dir, "--output " + shell_quote(dir / name) + formula);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.error.find("not a regular file; no file written"), std::string::npos) << r.error;
    }
    struct stat st{};
    // lstat looks at the entry itself, so this would notice a FIFO or link replaced by a regular
    // file, which stat on the link would not tell apart.
    ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((dir / "null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The target of the link must also still be a device, not a curve file put in its place.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A private file stays private.
    std::string out = dir / "MINE.CRV";
    write_file(out, "old");
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    WriterRun r = run_writer(dir, "--output " + shell_quote(out) + formula);
    ASSERT_EQ(r.status, 0) << r.error;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves only the permission bits.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    // The content must have changed, or the permissions would be kept simply because nothing was
    // written.
    EXPECT_NE(read_file(out), "old");
}

// A refusal quotes the line of the points file and the names given: their control characters
// reach the error output escaped, never as the sequences they would be.
TEST(CurveWriter, RefusalsQuoteOutsideBytesEscaped) {
    TempDir dir;
    std::string points = dir / "points.txt";
    write_file(points, "2 10\n\x1b]0;owned\x07 5\n");
    WriterRun r = run_writer(dir, "--output " + shell_quote(dir / "OUT.CRV") + " --number 1 --points " + shell_quote(points));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find("line 2: expected \"multiple time\", found \"\\x1b]0;owned\\x07 5\""), std::string::npos)
        << r.error;
    // Searches the whole error output, so a raw copy next to the escaped one would fail as well.
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
    // The same rule for a file name: ESC [2J would clear the screen of whoever reads the message.
    std::string missing = dir / "no\x1b[2Jfile";
    r = run_writer(dir, "--output " + shell_quote(dir / "OUT.CRV") + " --number 1 --points " + shell_quote(missing));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find("no\\x1b[2Jfile"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
    // An unknown option is quoted in its message too. It is passed unquoted, which works because
    // the shell takes a [ without its ] literally.
    r = run_writer(dir, "--output " + shell_quote(dir / "OUT.CRV") + " --bogus\x1b[2J");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.error.find("'--bogus\\x1b[2J'"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
}

}  // namespace
