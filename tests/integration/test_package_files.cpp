// The files the build makes for the package beside the programs: the man pages carry the date of
// the changelog's newest entry, the changelog is installed gzipped as it stands, and the
// copyright file holds the project's licence as it stands in LICENSE.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>

#include "support/command_run.h"
#include "support/paths.h"
#include "support/tmux.h"
#include "telvara_version.h"

using namespace testing_support;

namespace {

// "Mon, 04 Jan 2027 20:00:00 +0000" of the changelog's newest entry as 2027-01-04.
std::string release_date() {
    std::ifstream in(source_dir() + "/docs/changelog");
    std::regex date(R"(^ -- .*  [A-Z][a-z]{2}, (\d{1,2}) ([A-Z][a-z]{2}) (\d{4}) )");
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, date)) continue;
        size_t month = months.find(m[2].str()) / 3 + 1;
        char text[64];
        std::snprintf(text, sizeof text, "%s-%02zu-%02d", m[3].str().c_str(), month, std::stoi(m[1].str()));
        return text;
    }
    return {};
}

TEST(PackageFiles, ManPagesCarryTheReleaseDateAndTheDocumentsAreAsTheyStand) {
    TempDir scratch;
    const std::string date = release_date();
    ASSERT_EQ(date.size(), 10u) << date;
    for (const char* program : {"telvara", "telvara-cli", "telvara-config", "telvara-curve", "telvara-sim"}) {
        CommandRun r =
            run_command(scratch, "zcat " + shell_quote(build_dir() + "/man/" + program + ".1.gz") + " | grep '^.TH '");
        EXPECT_EQ(r.out, ".TH " + std::string(program) + " 1 \"" + date +
                             "\" \"telvara " TELVARA_VERSION "\" \"User Commands\"\n")
            << program;
    }
    CommandRun r = run_command(scratch, "zcat " + shell_quote(build_dir() + "/doc/changelog.gz"));
    EXPECT_EQ(r.out, read_file(source_dir() + "/docs/changelog"));

    const std::string copyright = read_file(build_dir() + "/doc/copyright");
    std::ifstream licence(source_dir() + "/LICENSE");
    std::string paragraph = "License: Telvara\n";
    for (std::string line; std::getline(licence, line);) paragraph += line.empty() ? " .\n" : " " + line + "\n";
    EXPECT_NE(copyright.find(paragraph), std::string::npos) << copyright;
    EXPECT_EQ(copyright.find("@"), copyright.find("@users.noreply"));  // every placeholder filled
}

}  // namespace
