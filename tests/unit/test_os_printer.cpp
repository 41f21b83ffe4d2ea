// The suite's printer: LPT1 in the suite directory when it is there and can take pages, else the
// system's spooler, else not ready; the pages' bytes unchanged; the date a test can fix.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "os/printer.h"
#include "support/paths.h"

using namespace testing_support;

namespace {

const std::string PAGE = "Model: KVX \r\n\xC4\xC4 line\r\n\f";

TEST(SuitePrinter, Lpt1TakesThePagesAsTheyAreAndIsNeverCreated) {
    TempDir suite;
    os::SuitePrinter printer(suite.path(), "");
    EXPECT_EQ(printer.status(), os::PRINTER_NOT_READY) << "no LPT1 and no spooler";
    EXPECT_FALSE(printer.print(PAGE));
    EXPECT_NE(access((suite / "LPT1").c_str(), F_OK), 0);
    write_file(suite / "LPT1", "earlier\f");
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    EXPECT_TRUE(printer.print(PAGE));
    EXPECT_EQ(read_file(suite / "LPT1"), "earlier\f" + PAGE);
}

TEST(SuitePrinter, AnLpt1ThatCannotTakePagesIsNotReady) {
    TempDir suite;
    os::SuitePrinter printer(suite.path(), "");
    // A FIFO nobody reads: the program must not wait for a reader.
    ASSERT_EQ(mkfifo((suite / "LPT1").c_str(), 0600), 0);
    EXPECT_EQ(printer.status(), os::PRINTER_NOT_READY);
    // With a reader it takes the pages.
    int reader = open((suite / "LPT1").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    EXPECT_TRUE(printer.print(PAGE));
    char got[64] = {};
    EXPECT_EQ(read(reader, got, sizeof got), ssize_t(PAGE.size()));
    EXPECT_EQ(std::string(got, PAGE.size()), PAGE);
    close(reader);
    unlink((suite / "LPT1").c_str());
    ASSERT_EQ(mkdir((suite / "LPT1").c_str(), 0755), 0);
    EXPECT_EQ(printer.status(), os::PRINTER_NOT_READY);
    EXPECT_FALSE(printer.print(PAGE));
    rmdir((suite / "LPT1").c_str());
    // A link to a device that is missing is there, and off line; it never falls back to the spooler.
    ASSERT_EQ(symlink((suite / "missing").c_str(), (suite / "lpt1").c_str()), 0);
    os::SuitePrinter with_spooler(suite.path(), "/bin/true");
    EXPECT_EQ(with_spooler.status(), os::PRINTER_NOT_READY);
}

TEST(SuitePrinter, WithoutLpt1ThePagesArePipedToTheSpoolerAsRawText) {
    TempDir suite;
    std::string spooler = suite / "fake-lp";
    write_file(spooler, "#!/bin/sh\necho \"$@\" > \"$0.args\"\ncat > \"$0.job\"\necho request id is 1\n");
    ASSERT_EQ(chmod(spooler.c_str(), 0755), 0);
    os::SuitePrinter printer(suite.path(), spooler);
    EXPECT_EQ(printer.status(), os::PRINTER_READY);
    EXPECT_TRUE(printer.print(PAGE));
    EXPECT_EQ(read_file(spooler + ".job"), PAGE);
    EXPECT_EQ(read_file(spooler + ".args"), "-o raw\n");
    // A spooler that fails is told as a job not taken.
    write_file(spooler, "#!/bin/sh\ncat > /dev/null\nexit 1\n");
    EXPECT_FALSE(printer.print(PAGE));
    EXPECT_EQ(os::SuitePrinter(suite.path(), suite / "no-such-spooler").status(), os::PRINTER_NOT_READY);
}

TEST(SuitePrinter, TheDateIsTheLocalDateUnlessFixed) {
    os::SuitePrinter printer("", "");
    os::Date d = printer.today();
    EXPECT_GE(d.year, 2024);
    EXPECT_TRUE(d.month >= 1 && d.month <= 12);
    EXPECT_TRUE(d.day >= 1 && d.day <= 31);
    printer.fix_date(os::Date{3, 7, 2026});
    EXPECT_EQ(printer.today().day, 3);
    EXPECT_EQ(printer.today().month, 7);
    EXPECT_EQ(printer.today().year, 2026);
}

}  // namespace
