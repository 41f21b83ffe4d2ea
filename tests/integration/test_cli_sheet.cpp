// sheet called as its function: the sheet of a settings file or of the relay simulator as HTML or
// text, to standard output, a file or the suite's printer (its LPT1 file), and the files it cannot
// use, and the relay whose reply left values out.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/cli_command_fixture.h"

using namespace testing_support;

namespace {

using CliSheet = CliCommandFixture;

struct SheetCase {
    const char* what;
    cli::SheetOptions options;
    int status;
    std::vector<std::string> says;  // in the output (the file --out names), or the failure
};

TEST_F(CliSheet, TheSheetOfAFileOrTheRelayGoesWhereItIsAskedForOrSaysWhyNot) {
    settle();
    ASSERT_EQ(call([&] { return cli::run_read(env, common, cli::ReadOptions{{}, "REL1.AJS"}); }).status, 0);
    write_file(suite.suite() + "/LPT1", "");
    const SheetCase cases[] = {
        {"a file as HTML",
         {"REL1.AJS", "", "html", "", false},
         0,
         {"<!DOCTYPE html>\n<html lang=\"en\">", "<td>Phase pickup</td><td class=\"value\">15.00</td>", "Checked by"}},
        {"a file as text",
         {"REL1.AJS", "", "text", "", false},
         0,
         {"Settings sheet\n\n", "Model: KVX1201A\n", "Source: " + work.path() + "/REL1.AJS sha256 ",
          "Phase pickup: 15.00 A"}},
        {"the relay as text into a file",
         {"", "", "text", "sheet.txt", false},
         0,
         {"Identification: KVX 14   KVX1201A\n", "Line: COM1 = ", "Source: the relay\n"}},
        {"a file to the printer", {"REL1.AJS", "", "text", "", true}, 0, {}},
        {"a curve file that is not there", {"REL1.AJS", "NONE.CRV", "html", "", false}, 5, {"NONE.CRV"}},
        {"a settings file that is not there", {"NONE.AJS", "", "html", "", false}, 5, {"NONE.AJS"}},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        SubcommandRun r = call([&] { return cli::run_sheet(env, common, c.options); });
        EXPECT_EQ(r.status, c.status) << r.failure;
        std::string said = c.options.out.empty() ? r.out + r.failure : read_file(work / c.options.out);
        for (const std::string& part : c.says) EXPECT_TRUE(contains(said, part)) << said;
        if (c.options.print) {
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
    }
    // The printer's sheet: the text in code page 437, with "\r\n" line ends and a form feed after
    // each part.
    const std::string printed = read_file(suite.suite() + "/LPT1");
    EXPECT_EQ(printed.rfind("Settings sheet\r\n\r\n", 0), 0u) << printed;
    EXPECT_TRUE(contains(printed, "Phase pickup: 15.00 A")) << printed;
    EXPECT_EQ(printed.back(), '\f');
}

// A relay whose reply leaves values out gets no sheet, neither on standard output nor in a file:
// the values it did not give are named, as a read names them.
TEST_F(CliSheet, TheSheetOfARelayWhoseReplyLeftValuesOutIsNotMade) {
    for (const std::string& out : {std::string(), std::string("SHORT.html")}) {
        SCOPED_TRACE(out);
        settle(true, {"--no-drift", "--fault", "few-items=1@3"});
        SubcommandRun r = call([&] {
            return cli::run_sheet(env, common, cli::SheetOptions{"", "", "html", out, false});
        });
        EXPECT_EQ(r.status, 6) << r.failure;
        EXPECT_TRUE(contains(
            r.failure,
            "Not a complete read: no file was written\n  Protection settings (P): the relay's reply left out P.1"))
            << r.failure;
        EXPECT_TRUE(r.out.empty()) << r.out;
        if (!out.empty()) {
            EXPECT_NE(access((work / out).c_str(), F_OK), 0);
        }
    }
}

}  // namespace
