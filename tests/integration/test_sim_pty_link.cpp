// The simulator's link beside a user's port entries: an entry that is there is never replaced
// (the simulator says what is there and ends with status 1), and at the end the simulator removes
// only the link it made, and only while that still points at its terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/paths.h"
#include "support/sim_process.h"
#include "support/tmux.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

std::string target_of(const std::string& link) {
    std::error_code ec;
    fs::path p = fs::read_symlink(link, ec);
    return ec ? "" : p.string();
}

TEST(SimulatorLink, APortEntryOfTheUsersIsNeverReplaced) {
    TempDir dir;
    struct Case {
        const char* name;
        void (*make)(const std::string&);
        const char* said;
        void (*check)(const std::string&);
    } cases[] = {
        {"COM1", [](const std::string& p) { fs::create_symlink("/dev/ttyS3", p); }, "a link to /dev/ttyS3",
         [](const std::string& p) { EXPECT_EQ(target_of(p), "/dev/ttyS3"); }},
        {"COM2", [](const std::string& p) { write_file(p, "tcp:192.0.2.10:4001\n"); }, "a file",
         [](const std::string& p) { EXPECT_EQ(read_file(p), "tcp:192.0.2.10:4001\n"); }},
        {"COM3", [](const std::string& p) { fs::create_symlink("/dev/pts/nonexistent", p); },
         "a link to /dev/pts/nonexistent",
         [](const std::string& p) { EXPECT_EQ(target_of(p), "/dev/pts/nonexistent"); }},
        {"COM4", [](const std::string& p) { fs::create_directory(p); }, "a directory",
         [](const std::string& p) { EXPECT_TRUE(fs::is_directory(p)); }},
    };
    for (const Case& c : cases) {
        const std::string entry = dir / c.name, err = dir / "stderr.txt";
        c.make(entry);
        int status = std::system((binary("telvara-sim") + " --pty " + shell_quote(entry) + " --no-drift >/dev/null 2>" +
                                  shell_quote(err) + " </dev/null")
                                     .c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.name;
        std::string said = read_file(err);
        EXPECT_NE(said.find(entry + " is there already (" + std::string(c.said) + ")"), std::string::npos) << said;
        EXPECT_NE(said.find("left as it is"), std::string::npos) << said;
        c.check(entry);
        unlink(err.c_str());
    }
}

TEST(SimulatorLink, AtTheEndOnlyItsOwnLinkGoesAndOnlyWhileItPointsAtItsTerminal) {
    TempDir dir;
    const std::string com1 = dir / "COM1", com2 = dir / "COM2";
    fs::create_symlink("/dev/ttyS3", com1);  // the user's port 1
    {
        SimProcess beside(com2, {"--no-drift"});  // the simulator on port 2, next to it
        ASSERT_TRUE(beside.running());
        EXPECT_EQ(target_of(com2).rfind("/dev/pts/", 0), 0u) << target_of(com2);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(com2)));  // its own link went
    EXPECT_EQ(target_of(com1), "/dev/ttyS3");            // the user's stayed

    {
        SimProcess sim(com2, {"--no-drift"});
        ASSERT_TRUE(sim.running());
        // Meanwhile the user points port 2 at a device of their own.
        fs::remove(com2);
        fs::create_symlink("/dev/ttyS4", com2);
    }
    EXPECT_EQ(target_of(com2), "/dev/ttyS4");
}

}  // namespace
