// telvara-curve, the curve file writer, run as a program: the files it writes read back through
// the loader's own header and point readers, and everything that would not make a curve is
// refused with its reason and no file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "curves/curve_table.h"
#include "curves/curve_writer.h"
#include "support/paths.h"
#include "support/tmux.h"

using namespace testing_support;

namespace {

// One finished run of telvara-curve. The status is the exit status, or -1 when the process
// system() waited for did not exit normally.
struct WriterRun {
    int status;
    std::string error;  // its error output
};

// Runs the writer through the shell. `args` goes into the command line as it is, so callers quote
// each path with shell_quote. Standard output is dropped; error output goes to a file in `dir`,
// which is read and then removed. The file has one fixed name, so runs that share a `dir` must
// follow one another.
WriterRun run_writer(const TempDir& dir, const std::string& args) {
    std::string err = dir / "stderr.txt";
    std::string cmd = binary("telvara-curve") + " " + args + " 2>" + shell_quote(err) + " >/dev/null";
    int status = std::system(cmd.c_str());
    WriterRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(err)};
    unlink(err.c_str());
    return r;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A curve file as bytes and as parsed by the loader's functions, so that a test can check both the
// meaning and the raw layout.
struct ReadBack {
    std::vector<uint8_t> bytes;
    CurveFileHeader header;
    std::vector<CurvePoint> points;
};

// Parses through parse_curve_header and parse_curve_point, so a file passes only if the loader
// would see the same values. A file shorter than the header and the points area records a failure
// and comes back with no points.
ReadBack read_back(const std::string& path) {
    ReadBack r;
    std::string s = read_file(path);
    r.bytes.assign(s.begin(), s.end());
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and this function
    // returns one. The test goes on after it, so the check below is what stops the parsers from
    // reading past a short file.
    EXPECT_GE(r.bytes.size(), CURVE_HEADER_SIZE + CURVE_POINTS_AREA);
    if (r.bytes.size() < CURVE_HEADER_SIZE + CURVE_POINTS_AREA) return r;
    r.header = parse_curve_header(r.bytes.data());
    // The count comes from the file under test, so the loop also stops at MAX_CURVE_POINTS.
    for (size_t i = 0; i < r.header.point_count && i < MAX_CURVE_POINTS; ++i)
        r.points.push_back(parse_curve_point(r.bytes.data() + r.header.points_offset + i * CURVE_POINT_SIZE));
    return r;
}

// No --count is given, so the 20 points expected here are also the writer's default.
TEST(CurveWriter, AFormulaFileHoldsItsPointsFromLowToHighMultiple) {
    TempDir dir;
    std::string out = dir / "SI.CRV";
    WriterRun r = run_writer(dir, "--output " + shell_quote(out) + " --number 5 --formula 0.02 0.14 --multiples 2 20");
    ASSERT_EQ(r.status, 0) << r.error;
    ReadBack f = read_back(out);
    EXPECT_EQ(std::memcmp(f.header.magic, CURVE_MAGIC, 4), 0);
    EXPECT_EQ(f.header.number, 5);
    EXPECT_NE(f.header.formula, 0);
    // Compared exactly, not with a tolerance: the header must hold the same double that the text
    // 0.02 parses to. A value kept as a float on the way would fail.
    EXPECT_EQ(f.header.exponent, 0.02);
    EXPECT_EQ(f.header.constant, 0.14);
    EXPECT_EQ(f.header.point_count, 20);
    EXPECT_EQ(f.header.points_offset, CURVE_HEADER_SIZE);
    EXPECT_NE(f.header.has_data, 0);
    // The points area has its full size whatever the count, so a file with 20 points is as long as
    // one with 255.
    EXPECT_EQ(f.bytes.size(), CURVE_HEADER_SIZE + CURVE_POINTS_AREA);  // no table asked for
    ASSERT_EQ(f.points.size(), 20u);
    // Multiples 2 to 20 evenly in logarithm; times of the formula, falling.
    for (size_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // 20 points have 19 steps between them: i = 0 gives log10(2) = 0.30103 and i = 19 gives
        // log10(20) = 1.30103. Each step adds 1/19, so each multiple is about 1.129 times the one
        // before.
        double log_m = std::log10(2.0) + (std::log10(20.0) - std::log10(2.0)) * double(i) / 19;
        EXPECT_NEAR(f.points[i].log_multiple, log_m, 1e-12);
        double m = std::pow(10.0, log_m);
        // At the first point M = 2: 2^0.02 - 1 is about 0.01396, so the time is 0.14 / 0.01396,
        // about 10.03 s, and the file holds its logarithm, about 1.0013.
        EXPECT_NEAR(f.points[i].log_time, std::log10(0.14 / (std::pow(m, 0.02) - 1)), 1e-9);
        if (i > 0) {
            EXPECT_LT(f.points[i].log_time, f.points[i - 1].log_time);
        }
    }
    // The unused points and the bytes not read are 0.
    for (size_t at = CURVE_HEADER_SIZE + 20 * CURVE_POINT_SIZE; at < f.bytes.size(); ++at)
        ASSERT_EQ(f.bytes[at], 0) << at;
    for (size_t at : {6, 19, 30, 37, 46, 61, 68, 73}) EXPECT_EQ(f.bytes[at], 0) << at;
}

TEST(CurveWriter, PointsAndTheFinishedTable) {
    TempDir dir;
    std::string points = dir / "points.txt";
    // One file with what the reader must take or skip: a # line, an empty line, a carriage return
    // before the newline, leading spaces and a tab as the separator. Four points must remain. The
    // times are 13.5 / (M - 1), for example 13.5 / 4 = 3.375 at M = 5.
    write_file(points, "# very inverse, a few points\n2 13.5\n\n5 3.375\r\n  10\t1.5\n20 0.7105\n");
    std::string out = dir / "VI.CRV";
    WriterRun r =
        run_writer(dir, "--output " + shell_quote(out) + " --number 0x2C --points " + shell_quote(points) + " --table");
    ASSERT_EQ(r.status, 0) << r.error;
    ReadBack f = read_back(out);
    EXPECT_EQ(f.header.number, 0x2C);
    EXPECT_EQ(f.header.formula, 0);
    EXPECT_EQ(f.header.point_count, 4);
    ASSERT_EQ(f.points.size(), 4u);
    EXPECT_NEAR(f.points[2].log_multiple, 1.0, 1e-12);
    EXPECT_NEAR(f.points[2].log_time, std::log10(1.5), 1e-12);

    // The table at table_offset: the samples of the points at 60 Hz, two words low byte first.
    ASSERT_EQ(f.bytes.size(), f.header.table_offset + CURVE_TABLE_SIZE);
    // The expected table comes from compute_curve_table, fed with the header and points read back.
    // This checks that the file holds what the library computes; it does not check the computation
    // by other means.
    Curves expected;
    expected.header = f.header;
    for (size_t i = 0; i < 4; ++i) expected.curve_points[i] = f.points[i];
    ASSERT_TRUE(compute_curve_table(expected, 60));
    for (size_t k = 0; k < CURVE_SAMPLE_COUNT; ++k) {
        // Each sample takes 4 bytes, the multiple code and then the time rate. The low byte comes
        // first, so bytes 0x34 0x12 read as 0x1234.
        const uint8_t* p = f.bytes.data() + f.header.table_offset + 4 * k;
        ASSERT_EQ(p[0] | (p[1] << 8), expected.curve_samples[k].multiple_code) << k;
        ASSERT_EQ(p[2] | (p[3] << 8), expected.curve_samples[k].time_rate) << k;
    }

    // Extremely inverse by formula with a count: 5 points and a table too.
    out = dir / "EI.CRV";
    // The formula at the lowest multiple gives 80 / (1.5 * 1.5 - 1) = 80 / 1.25 = 64 s, and the
    // last of the 5 points must land on the highest multiple, 20.
    r = run_writer(dir,
                   "--output " + shell_quote(out) + " --number 7 --formula 2 80 --multiples 1.5 20 --count 5 --table");
    ASSERT_EQ(r.status, 0) << r.error;
    f = read_back(out);
    EXPECT_EQ(f.header.point_count, 5);
    EXPECT_NEAR(std::pow(10.0, f.points[4].log_multiple), 20, 1e-9);
    EXPECT_NEAR(std::pow(10.0, f.points[0].log_time), 80 / (1.5 * 1.5 - 1), 1e-9);
}

// In these cases status 2 goes with options that are missing, malformed, out of range or do not go
// together. Status 1 goes with options that parse but whose numbers, points or files give no
// curve.
TEST(CurveWriter, WhatMakesNoCurveIsRefusedWithNoFile) {
    TempDir dir;
    int files = 0;
    // Writes `text` to a new numbered file and returns the option that names it. The calls sit in
    // the initialisers of `cases`, so these files are all there before the first run.
    auto points_file = [&](const std::string& text) {
        std::string path = dir / ("p" + std::to_string(++files) + ".txt");
        write_file(path, text);
        return "--points " + shell_quote(path);
    };
    std::string many;
    // The multiples rise from 1 to 256 while the times fall from 1000 to 3.90625. The order is
    // right and the count is one over the limit, so the refusal must be about the count.
    for (int i = 0; i < 256; ++i) many += std::to_string(1 + i) + " " + std::to_string(1000.0 / (1 + i)) + "\n";
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* reason;  // a part of the message
    } cases[] = {
        {"M^a of 1 at the low multiple", "--formula 0.02 0.14 --multiples 1 20", 1, "multiples must be above 1"},
        {"M^a below 1", "--formula 0.02 0.14 --multiples 0.5 20", 1, "multiples must be above 1"},
        {"a negative exponent", "--formula -1 13.5 --multiples 2 20", 1,
         "the exponent a of t = c / (M^a - 1) must be a positive number, not -1"},
        {"a negative constant", "--formula 1 -13.5 --multiples 2 20", 1,
         "the constant c of t = c / (M^a - 1) must be a positive number, not -13.5"},
        {"multiples that are no numbers", "--formula 1 13.5 --multiples 0 20", 1, "positive numbers"},
        {"the same multiple twice", "--formula 1 13.5 --multiples 5 5", 1, "must be below the highest"},
        {"samples that would wrap", "--preset iec-extremely --multiples 1.1 40", 1,
         "sample 224 of 256 (multiple 22.8948, time 0.152913 s) would not fit the relay's table: its time is under "
         "the shortest a sample holds, 0.158333 s at 60 Hz (32 samples do not fit); the curve fits from its first "
         "point down to 0.158333 s (multiple 22.5003)"},
        {"samples that would wrap at 50 Hz", "--preset iec-extremely --multiples 2 21.5 --frequency 50", 1,
         "0.190000 s at 50 Hz"},
        {"a number too long for the text", "--formula 1 13.5 --multiples 2 20 --number 0x100", 1,
         "the identification text \"100C01.00013.50\" has 15 characters; the curve group's text item holds 14: the "
         "curve number 0x100 takes more than two hexadecimal digits"},
        {"a constant too long for the text", "--formula 1 1350 --multiples 2 20", 1, "constant under 1000"},
        {"multiples that fall in the file", points_file("# M t\n2 10\n\n1.5 3 # lower\n"), 1,
         "line 4: the multiples must rise as the times fall (multiple 2, then 1.5)"},
        {"an unknown preset", "--preset iec-moderately --multiples 2 20", 2, "no preset 'iec-moderately'"},
        {"a TD for an IEC preset", "--preset iec-very --td 2 --multiples 2 20", 2, "takes --tms, not --td"},
        {"a TMS for a formula", "--formula 1 13.5 --multiples 2 20 --tms 0.5", 2, "go with --preset"},
        {"a TMS of 0", "--preset iec-very --tms 0 --multiples 2 20", 1, "the TMS must be a positive number, not 0"},
        {"a frequency of 55", "--formula 1 13.5 --multiples 2 20 --frequency 55", 2, "50 or 60"},
        {"a number in bad hexadecimal", "--formula 1 13.5 --multiples 2 20 --number 0xG1", 2, "0x hexadecimal"},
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
    // One output path serves all the cases, so a file left by one of them would also fail those
    // after it.
    std::string out = dir / "OUT.CRV";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases about the number itself bring their own --number. The others get number 1, so that
        // a missing number is not what they are refused for.
        bool own_number = std::string(c.args).find("--number") != std::string::npos;
        std::string args = "--output " + shell_quote(out) + (own_number ? "" : " --number 1 ") + " " + c.args;
        WriterRun r = run_writer(dir, args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_FALSE(exists(out));
    }
    // A refused file leaves the one that was there as it was.
    write_file(out, "old");
    // The times rise from 10 to 20, which is refused after the output path is known. The old
    // content must survive, so the writer may not empty the file before it has accepted the
    // points.
    EXPECT_EQ(run_writer(dir, "--output " + shell_quote(out) + " --number 1 " + points_file("2 10\n5 20\n")).status, 1);
    EXPECT_EQ(read_file(out), "old");
    // Without --output there is nowhere to write, which counts as a wrong command line.
    EXPECT_EQ(run_writer(dir, "--number 1 --formula 1 13.5 --multiples 2 20").status, 2);
}

}  // namespace

namespace {

// --output names a place to save a file: a device, a FIFO or a link to the writer's own output
// is refused with the reason and stays what it was; an existing file keeps its permissions.
TEST(CurveWriter, TheOutputIsARegularFileOrNothingIsWritten) {
    TempDir dir;
    // Opening a FIFO for writing blocks until a reader comes, and there is none here. A writer
    // that opened it plainly before checking its type would hang this test instead of failing it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", (dir / "null").c_str()), 0);
    // /proc/self is resolved by the process that opens it, so this link leads to the writer's own
    // standard output, which run_writer sends to /dev/null.
    ASSERT_EQ(symlink("/proc/self/fd/1", (dir / "own-output").c_str()), 0);
    const std::string formula = " --number 5 --formula 0.02 0.14 --multiples 2 20";
    for (const char* name : {"fifo", "null", "own-output"}) {
        SCOPED_TRACE(name);
        WriterRun r = run_writer(dir, "--output " + shell_quote(dir / name) + formula);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.error.find("not a regular file; no file written"), std::string::npos) << r.error;
    }
    struct stat st {};
    // lstat looks at the name itself and does not follow links. With stat, a link replaced by
    // something else could go unseen.
    ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((dir / "null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Checks the target of the link as well: a run with enough rights could have replaced the
    // device itself.
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A private file stays private.
    std::string out = dir / "MINE.CRV";
    write_file(out, "old");
    ASSERT_EQ(chmod(out.c_str(), 0600), 0);
    WriterRun r = run_writer(dir, "--output " + shell_quote(out) + formula);
    ASSERT_EQ(r.status, 0) << r.error;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits. Under the common umask 022 a
    // newly made file would usually have 0644, so 0600 shows that the old permissions were carried
    // over.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    // Without this, a writer that left the file alone would pass the permission check.
    EXPECT_NE(read_file(out), "old");
}

// A refusal quotes the line of the points file and the names given: their control characters
// reach the error output escaped, never as the sequences they would be.
TEST(CurveWriter, RefusalsQuoteOutsideBytesEscaped) {
    TempDir dir;
    std::string points = dir / "points.txt";
    // The second line starts with the terminal sequence that sets a window title, ended by the
    // bell character. The space after \x07 ends the hexadecimal escape, so the 5 stays a character
    // of its own.
    write_file(points, "2 10\n\x1b]0;owned\x07 5\n");
    WriterRun r =
        run_writer(dir, "--output " + shell_quote(dir / "OUT.CRV") + " --number 1 --points " + shell_quote(points));
    EXPECT_EQ(r.status, 1);
    // The doubled backslashes make the test look for the four characters \x1b as text, not for the
    // escape byte.
    EXPECT_NE(r.error.find("line 2: expected \"multiple time\" or \"multiple, time\", found \"\\x1b]0;owned\\x07 5\""),
              std::string::npos)
        << r.error;
    // The escaped text could be there together with the raw byte, so the raw byte is ruled out
    // separately.
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
    // Here the sequence is in a file name, the one that clears the screen, so the message about a
    // file that cannot be opened is covered too.
    std::string missing = dir / "no\x1b[2Jfile";
    r = run_writer(dir, "--output " + shell_quote(dir / "OUT.CRV") + " --number 1 --points " + shell_quote(missing));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find("no\\x1b[2Jfile"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
    // An unknown option is quoted back by the option parser, another path to the error output. The
    // [ has no closing bracket, so the shell passes it on unchanged.
    r = run_writer(dir, "--output " + shell_quote(dir / "OUT.CRV") + " --bogus\x1b[2J");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.error.find("'--bogus\\x1b[2J'"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos);
}

}  // namespace

namespace {

// Like WriterRun, with standard output kept as well, because show, plot and --help answer there.
struct ToolRun {
    int status;
    std::string out, error;
};

// telvara-curve with `args` in the locale `lang`, its output and error output kept.
ToolRun run_tool(const TempDir& dir, const std::string& args, const std::string& lang = "C.UTF-8") {
    std::string out = dir / "stdout.txt", err = dir / "stderr.txt";
    // LC_ALL overrides the other locale variables, and the assignment holds for this one command
    // only, so the environment of the test does not decide the result.
    std::string cmd = "LC_ALL=" + lang + " " + binary("telvara-curve") + " " + args + " >" + shell_quote(out) + " 2>" +
                      shell_quote(err);
    int status = std::system(cmd.c_str());
    ToolRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
    unlink(out.c_str());
    unlink(err.c_str());
    return r;
}

// The names carry meaning for the test below: those that start with "iec" are given --tms, the
// others --td.
const char* const PRESETS[] = {"iec-standard",    "iec-very",  "iec-extremely", "iec-long-time",
                               "ieee-moderately", "ieee-very", "ieee-extremely"};

TEST(CurveWriter, EveryPresetIsShownListedAndPlotted) {
    TempDir dir;
    for (const char* preset : PRESETS) {
        SCOPED_TRACE(preset);
        std::string file = dir / (std::string(preset) + ".crv");
        // rfind with position 0 can match only at the start, so this is a "starts with" test.
        bool iec = std::string(preset).rfind("iec", 0) == 0;
        ToolRun made = run_tool(dir, "--output " + shell_quote(file) + " --number 0x1A --preset " + preset +
                                         (iec ? " --tms 0.5" : " --td 2") + " --multiples 2 10");
        ASSERT_EQ(made.status, 0) << made.error;

        ToolRun text = run_tool(dir, "show " + shell_quote(file) + " --samples");
        ASSERT_EQ(text.status, 0) << text.error;
        // The number 0x1A opens the identification in hexadecimal, followed by C for the IEC
        // presets and L for the IEEE ones.
        EXPECT_NE(text.out.find(std::string("identification  1A") + (iec ? "C" : "L")), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("fits the relay's 16-bit words at 60 Hz"), std::string::npos) << text.out;
        // Indexes start at 0, so a row for 255 shows that the listing reaches the last of the 256
        // samples.
        EXPECT_NE(text.out.find("   255  "), std::string::npos) << text.out;

        // CSV: a heading and 256 samples whose read-back time is within a rate's step of the time.
        ToolRun csv = run_tool(dir, "show " + shell_quote(file) + " --samples --format csv");
        ASSERT_EQ(csv.status, 0) << csv.error;
        std::vector<std::string> rows;
        // Takes only text that ends in a newline. A last row without one would be missing from the
        // 257 expected below.
        for (size_t at = 0, end; (end = csv.out.find('\n', at)) != std::string::npos; at = end + 1)
            rows.push_back(csv.out.substr(at, end - at));
        ASSERT_EQ(rows.size(), 257u);
        EXPECT_EQ(rows[0], "index,multiple,time,code,rate,read_back_time");
        for (size_t i = 1; i < rows.size(); ++i) {
            double m = 0, t = 0, back = 0;
            unsigned index = 0, code = 0, rate = 0;
            // sscanf returns the number of fields it converted, so a row with a missing or
            // unreadable column fails here before its values are used.
            ASSERT_EQ(std::sscanf(rows[i].c_str(), "%u,%lf,%lf,%u,%u,%lf", &index, &m, &t, &code, &rate, &back), 6)
                << rows[i];
            EXPECT_EQ(index, i - 1);
            // A rate is cut to a whole number: the time read back lies at most one rate step later.
            EXPECT_GE(back, t - 1e-9) << rows[i];
            // The time is a constant divided by the rate, so one rate step near time t changes it
            // by about t * t / constant. At 10 s the limit is 100 / 10376.375, about 0.0096 s; at
            // 1 s it is about 0.0001 s. A fixed tolerance would be too strict for long times or
            // too loose for short ones.
            EXPECT_LE(back - t, back * back / 10376.375 + 1e-9) << rows[i];
        }

        // JSON, checked by a JSON reader.
        std::string json = dir / "c.json";
        ToolRun js = run_tool(dir, "show " + shell_quote(file) + " --samples --format json");
        ASSERT_EQ(js.status, 0) << js.error;
        write_file(json, js.out);
        std::string check =
            "python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); "
            "assert d[\"number\"]==26 and len(d[\"samples\"])==256 and d[\"fits\"] and len(d[\"points\"])==20' " +
            shell_quote(json);
        // Python exits with a status other than 0 when the text is not JSON or an assert fails. 26
        // is 0x1A. The check needs python3 on the path.
        EXPECT_EQ(std::system(check.c_str()), 0);

        // The SVG: an XML document a reader takes, with its polyline of 256 samples, 20 circles and
        // the decades labelled.
        std::string svg = dir / "c.svg";
        ToolRun drawn = run_tool(dir, "plot " + shell_quote(file) + " --svg " + shell_quote(svg));
        ASSERT_EQ(drawn.status, 0) << drawn.error;
        // ElementTree puts the namespace in braces before each tag name, so the searches use the
        // prefix n; a plain "svg" or "circle" would match nothing.
        std::string parse =
            "python3 -c 'import sys, xml.etree.ElementTree as E; r=E.parse(sys.argv[1]).getroot(); "
            "n=\"{http://www.w3.org/2000/svg}\"; assert r.tag==n+\"svg\"; "
            "p=[e for e in r.iter(n+\"polyline\")]; assert len(p)==1 and len(p[0].get(\"points\").split())==256; "
            "assert len(list(r.iter(n+\"circle\")))==20; t=[e.text for e in r.iter(n+\"text\")]; "
            "assert \"1\" in t and \"10\" in t, t' " +
            shell_quote(svg);
        EXPECT_EQ(std::system(parse.c_str()), 0);

        // In the terminal: 80 columns, braille in a UTF-8 locale, ASCII otherwise.
        for (const char* lang : {"C.UTF-8", "C"}) {
            SCOPED_TRACE(lang);
            ToolRun plot = run_tool(dir, "plot " + shell_quote(file), lang);
            ASSERT_EQ(plot.status, 0) << plot.error;
            bool utf8 = std::string(lang) == "C.UTF-8";
            // The braille characters U+2800 to U+28FF begin in UTF-8 with E2 and then A0, A1, A2
            // or A3. The comparison works both ways: they must appear in the UTF-8 locale and must
            // be absent in the C locale.
            EXPECT_EQ(
                plot.out.find("\xE2\xA0") != std::string::npos || plot.out.find("\xE2\xA1") != std::string::npos ||
                    plot.out.find("\xE2\xA2") != std::string::npos || plot.out.find("\xE2\xA3") != std::string::npos,
                utf8);
            if (!utf8) {
                // Plain char may be signed: a byte such as 0xE2 would then be negative and pass
                // the comparison without the cast.
                for (char ch : plot.out) ASSERT_LT(static_cast<unsigned char>(ch), 0x80);
            }
            EXPECT_NE(plot.out.find("   10 "), std::string::npos) << plot.out;
        }
    }
}

// The same curve, multiples 1.1 to 40, is refused without --clip in the table of refusals above.
// With it the run succeeds, and the cut is still reported on the error output.
TEST(CurveWriter, ClipEndsTheCurveAtTheTablesLimitAndSaysHowMany) {
    TempDir dir;
    std::string file = dir / "EI.CRV";
    ToolRun r =
        run_tool(dir, "--output " + shell_quote(file) + " --number 7 --preset iec-extremely --multiples 1.1 40 --clip");
    ASSERT_EQ(r.status, 0) << r.error;
    EXPECT_NE(r.error.find("clipped 32 of 256 samples: the curve now ends at multiple 22.5003, 0.158333 s"),
              std::string::npos)
        << r.error;
    // Shows the file itself, so the claim that the curve now fits is checked on what was written
    // and not only on the message.
    ToolRun shown = run_tool(dir, "show " + shell_quote(file));
    EXPECT_NE(shown.out.find("fits the relay's 16-bit words at 60 Hz"), std::string::npos) << shown.out;
}

TEST(CurveWriter, TheHelpSaysWhatCountDoesAndLeavesTheUnusedTableOut) {
    TempDir dir;
    ToolRun r = run_tool(dir, "--help");
    EXPECT_EQ(r.status, 0);
    // The writer still accepts --table, as PointsAndTheFinishedTable shows; only the help is
    // silent about it.
    EXPECT_EQ(r.out.find("--table"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("a formula curve's table follows the"), std::string::npos) << r.out;
    // A formula curve's table takes only its first and last points: the count changes nothing in it.
    std::string five = dir / "5.crv", fifty = dir / "50.crv";
    const std::string formula = " --number 5 --formula 1 13.5 --multiples 2 20 --count ";
    ASSERT_EQ(run_tool(dir, "--output " + shell_quote(five) + formula + "5").status, 0);
    ASSERT_EQ(run_tool(dir, "--output " + shell_quote(fifty) + formula + "50").status, 0);
    // The whole CSV text is compared, so two curves count as equal only if each printed sample
    // agrees.
    auto samples = [&](const std::string& f) {
        return run_tool(dir, "show " + shell_quote(f) + " --samples --format csv").out;
    };
    EXPECT_EQ(samples(five), samples(fifty));
    // An IEEE preset's table is drawn through its points: more points, another table.
    const std::string preset = " --number 5 --preset ieee-very --multiples 2 20 --count ";
    ASSERT_EQ(run_tool(dir, "--output " + shell_quote(five) + preset + "5").status, 0);
    ASSERT_EQ(run_tool(dir, "--output " + shell_quote(fifty) + preset + "50").status, 0);
    // The counterpart of the comparison above: it shows that --count does reach the table where
    // the points shape it.
    EXPECT_NE(samples(five), samples(fifty));
}

TEST(CurveWriter, CannotWriteGivesTheSystemsReason) {
    TempDir dir;
    // The parent directories do not exist and the writer must not create them. run_tool uses the
    // C.UTF-8 locale by default, so the system's message comes in the English wording expected
    // below.
    ToolRun r = run_tool(dir, "--output " + shell_quote(dir / "no/such/dir/SI.CRV") +
                                  " --number 5 --formula 0.02 0.14 --multiples 2 20");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find("cannot write " + (dir / "no/such/dir/SI.CRV") + ": No such file or directory"),
              std::string::npos)
        << r.error;
    // Reading back a file that is not a curve names why.
    write_file(dir / "x.crv", std::string(100, 'x'));
    r = run_tool(dir, "show " + shell_quote(dir / "x.crv"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.error.find("not a curve file"), std::string::npos) << r.error;
}

}  // namespace
