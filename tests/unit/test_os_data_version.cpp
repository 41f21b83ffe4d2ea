// The version stamp of a module directory's data files, and when a suite's data files count as
// older than those installed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "os/data_version.h"
#include "support/paths.h"

using namespace testing_support;

namespace {

TEST(DataVersion, OnlyDottedWholeNumbersAreAVersion) {
    using V = std::vector<unsigned>;
    struct Case {
        const char* text;
        V version;
    } cases[] = {
        {"3.0.0\n", {3, 0, 0}},
        {"3.0.0\r\n", {3, 0, 0}},
        {"12", {12}},
        {"1.2.3.4", {1, 2, 3, 4}},
        {"99999.0", {99999, 0}},
        {"", {}},
        {"\n", {}},
        {"3..0", {}},
        {".3", {}},
        {"3.", {}},
        {"1.2.3.4.5", {}},
        {"v3.0", {}},
        {"3.0 ", {}},
        {"3.0\n\n", {}},
        {"100000", {}},
        {"-1", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(os::parse_version(c.text), c.version) << '"' << c.text << '"';
    EXPECT_EQ(os::version_text({3, 10, 2}), "3.10.2");
}

TEST(DataVersion, VersionsCompareNumberByNumberAndMissingNumbersAreZero) {
    EXPECT_TRUE(os::version_before({2, 9, 1}, {3, 0, 0}));
    EXPECT_TRUE(os::version_before({3, 9}, {3, 10}));
    EXPECT_FALSE(os::version_before({3, 0}, {3, 0, 0}));
    EXPECT_FALSE(os::version_before({3, 0, 0}, {3, 0}));
    EXPECT_TRUE(os::version_before({3}, {3, 0, 1}));
    EXPECT_TRUE(os::version_before({}, {0, 1}));
}

// The installed data files of a test's own, and a suite's module directory beside them.
struct DataFiles : ::testing::Test {
    TempDir dir;
    std::string installed = dir / "installed", module = dir / "module";
    void SetUp() override {
        for (const std::string& d : {installed, module}) {
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
            write_file(d + "/MSJPROGE.CMP", "catalogue");
            write_file(d + "/MODELKVX.DBF", "models");
        }
        write_file(installed + "/DATA.VER", "3.0.0\n");
    }
};

TEST_F(DataFiles, ASuiteIsOlderOnlyWhenItsStampIsAndAFileDiffers) {
    // No stamp, but the same files: nothing to bring up to date.
    EXPECT_FALSE(os::compare_data_files(module, installed).older);
    write_file(module + "/MODELKVX.DBF", "earlier models");
    os::DataFilesAge age = os::compare_data_files(module, installed);
    EXPECT_TRUE(age.older);
    EXPECT_TRUE(age.suite.empty());
    EXPECT_EQ(age.installed, (std::vector<unsigned>{3, 0, 0}));
    write_file(module + "/DATA.VER", "2.9.1\n");
    EXPECT_TRUE(os::compare_data_files(module, installed).older);
    write_file(module + "/DATA.VER", "3.0.0\n");  // the same version: files of the user's own stay theirs
    EXPECT_FALSE(os::compare_data_files(module, installed).older);
    write_file(module + "/DATA.VER", "3.1\n");  // newer than installed
    EXPECT_FALSE(os::compare_data_files(module, installed).older);
    write_file(module + "/DATA.VER", "garbage");  // a stamp that is no version counts as none
    EXPECT_TRUE(os::compare_data_files(module, installed).older);
    // The installed directory itself, or none installed, is never older.
    EXPECT_FALSE(os::compare_data_files(installed, installed).older);
    EXPECT_FALSE(os::compare_data_files(module, "").older);
}

}  // namespace
