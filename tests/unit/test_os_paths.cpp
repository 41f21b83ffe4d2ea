/*
 * Checks how DOS-style names reach files on a case-sensitive system: backslashes become slashes,
 * existing components are matched whatever their case, patterns list plain files, and typed names
 * with separators are rejected. The first two tests work on relative paths inside a temporary
 * directory of their own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "os/paths.h"
#include "support/paths.h"

using namespace testing_support;

TEST(Paths, BackslashesAndCaseBlindComponents) {
    TempDir dir;
    ChangeDir cd(dir.path());
    mkdir("AJS", 0755);
    write_file("AJS/ABC.AJS", "x");
    EXPECT_EQ(os::unix_path("ajs\\abc.ajs"), "ajs/abc.ajs");
    EXPECT_EQ(os::resolve_path("ajs\\abc.ajs"), "AJS/ABC.AJS");
    EXPECT_EQ(os::resolve_path("Ajs\\new.ajs"), "AJS/new.ajs");  // a new file keeps its own name
    // With no directory to match, the name comes back with only its separators changed.
    EXPECT_EQ(os::resolve_path("nodir\\x.ajs"), "nodir/x.ajs");
    FILE* f = os::open_file("ajs\\Abc.Ajs", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST(Paths, PatternSearchFindsOrdinaryFilesOnly) {
    TempDir dir;
    ChangeDir cd(dir.path());
    mkdir("ajs", 0755);
    // This directory fits the pattern by name, so only its type keeps it out.
    mkdir("ajs/SUB.AJS", 0755);
    write_file("ajs/ONE.AJS", "1");
    write_file("ajs/two.ajs", "2");
    write_file("ajs/three.txt", "3");
    write_file("ajs/.hidden.ajs", "4");
    auto names = os::find_files("ajs\\*.ajs");
    // Sorted so that the comparison doesn't depend on directory order; capitals come first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ONE.AJS", "two.ajs"}));
    EXPECT_TRUE(os::find_files("missing\\*.ajs").empty());
}

TEST(Paths, TypedFileNamesStayInTheirDirectory) {
    for (const char* bad : {"", ".AJS", "../x", "a/b", "a\\b", "a\x01"})
        EXPECT_FALSE(os::is_safe_file_name(bad)) << bad;
    for (const char* good : {"ABC.AJS", "relay-7.ajs", "X"}) EXPECT_TRUE(os::is_safe_file_name(good)) << good;
}
