// The one save of the program: whole or not at all, never in place of something that is not a
// regular file, never over a file the user may not write, and with the old file's permissions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "os/save_file.h"
#include "support/paths.h"
#include "support/unprivileged.h"

using namespace testing_support;

namespace {

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string leftovers(const std::string& dir) {
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(".telvara-", 0) == 0) found += e.path().filename().string() + " ";
    return found;
}

}  // namespace

TEST(SaveFile, ReplacesTheFileWholeOrLeavesItAsItWas) {
    TempDir dir;
    ChangeDir cd(dir.path());
    write_file("old.bin", "old contents");
    ASSERT_TRUE(os::save_file("old.bin", "new", 3).ok());
    EXPECT_EQ(read_file("old.bin"), "new");
    // A new file in a directory found whatever its case.
    mkdir("AJS", 0755);
    ASSERT_TRUE(os::save_file("ajs\\NEW.AJS", "x", 1).ok());
    EXPECT_EQ(read_file("AJS/NEW.AJS"), "x");
    os::SaveOutcome missing = os::save_file("nodir\\x.bin", "zz", 2);
    EXPECT_EQ(missing.fault, os::SaveFault::cannot_create);
    EXPECT_EQ(missing.system_error, ENOENT);
    EXPECT_EQ(leftovers(dir.path()) + leftovers(dir / "AJS"), "");
}

// Each of these stood where a file was to be saved and became a regular file.
TEST(SaveFile, WhatIsNoRegularFileIsRefusedAndStaysAsItWas) {
    TempDir dir;
    ChangeDir cd(dir.path());
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("directory", 0755), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::string sock = dir / "socket";
    std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(symlink("/dev/null", "to-device"), 0);
    ASSERT_EQ(symlink("/proc/self/fd/1", "to-output"), 0);
    ASSERT_EQ(symlink("fifo", "to-fifo"), 0);
    ASSERT_EQ(symlink("nothing-here", "dangling"), 0);
    struct Case {
        const char* name;
        mode_t type;
    } cases[] = {{"fifo", S_IFIFO},      {"directory", S_IFDIR}, {"socket", S_IFSOCK}, {"to-device", S_IFLNK},
                 {"to-output", S_IFLNK}, {"to-fifo", S_IFLNK},   {"dangling", S_IFLNK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::SaveOutcome r = os::save_file(c.name, "bytes", 5);
        EXPECT_EQ(r.fault, os::SaveFault::not_regular);
        EXPECT_EQ(os::save_fault_text(r), "not a regular file");
        EXPECT_EQ(mode_of(dir / c.name) & S_IFMT, c.type);
    }
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(leftovers(dir.path()), "");
    close(s);
}

// Where a link points is not the save's to follow: a link to the test's own output, a regular
// file when the output is sent to one, would replace that file.
TEST(SaveFile, ASymbolicLinkIsRefusedEvenToARegularFile) {
    TempDir dir;
    ChangeDir cd(dir.path());
    mkdir("elsewhere", 0755);
    write_file("elsewhere/real.bin", "old");
    ASSERT_EQ(symlink("elsewhere/real.bin", "link.bin"), 0);
    EXPECT_EQ(os::save_file("link.bin", "new", 3).fault, os::SaveFault::not_regular);
    EXPECT_TRUE(S_ISLNK(mode_of(dir / "link.bin")));
    EXPECT_EQ(read_file("elsewhere/real.bin"), "old");
}

TEST(SaveFile, TheOldFilesPermissionBitsAreKept) {
    TempDir dir;
    ChangeDir cd(dir.path());
    for (mode_t mode : {0600, 0640, 0664, 0444}) {
        SCOPED_TRACE(mode);
        write_file("kept.bin", "old");
        ASSERT_EQ(chmod("kept.bin", mode), 0);
        os::SaveOutcome r = os::save_file("kept.bin", "new", 3);
        if (mode == 0444 && geteuid() != 0) {
            // Not the user's to write: see below.
            EXPECT_EQ(r.fault, os::SaveFault::not_writable);
            unlink("kept.bin");
            continue;
        }
        ASSERT_TRUE(r.ok()) << os::save_fault_text(r);
        EXPECT_EQ(mode_of("kept.bin") & 07777, mode);
        unlink("kept.bin");
    }
    // A new file gets what the user's mask leaves of 0666.
    mode_t mask = umask(027);
    ASSERT_TRUE(os::save_file("fresh.bin", "x", 1).ok());
    umask(mask);
    EXPECT_EQ(mode_of("fresh.bin") & 07777, mode_t(0640));
}

// As an ordinary user: a read-only file of the user's own, a file of another user and a directory
// the user may not write are all refused, and nothing changes.
TEST(SaveFile, AFileTheUserMayNotWriteIsRefusedWithTheReason) {
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    write_file(dir / "readonly.AJS", "old");
    ASSERT_EQ(chmod((dir / "readonly.AJS").c_str(), 0444), 0);
    give_to_unprivileged(dir / "readonly.AJS");
    write_file(dir / "theirs.AJS", "old");  // the administrator's when run as such: not the user's
    ASSERT_EQ(chmod((dir / "theirs.AJS").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir / "closed").c_str(), 0555), 0);
    std::string result = run_unprivileged([&] {
        std::string out;
        for (const char* name : {"readonly.AJS", "theirs.AJS", "closed/new.AJS"}) {
            os::SaveOutcome r = os::save_file(dir / name, "new", 3);
            out += std::string(name) + ": " + (r.fault == os::SaveFault::not_writable ? "not writable, " : "other, ") +
                   os::save_fault_text(r) + "\n";
        }
        return out;
    });
    if (geteuid() != 0) {
        // A user's own file of 0644 is that user's to write.
        EXPECT_NE(result.find("readonly.AJS: not writable, Permission denied\n"), std::string::npos) << result;
        EXPECT_NE(result.find("closed/new.AJS: not writable, Permission denied\n"), std::string::npos) << result;
    } else {
        EXPECT_EQ(result,
                  "readonly.AJS: not writable, Permission denied\n"
                  "theirs.AJS: not writable, Permission denied\n"
                  "closed/new.AJS: not writable, Permission denied\n");
    }
    EXPECT_EQ(read_file(dir / "readonly.AJS"), "old");
    if (geteuid() == 0) {
        EXPECT_EQ(read_file(dir / "theirs.AJS"), "old");
    }
    EXPECT_EQ(mode_of(dir / "readonly.AJS") & 07777, mode_t(0444));
    EXPECT_EQ(leftovers(dir.path()), "");
}

// The save replaces the file: another hard link to it keeps the old content, as the guide says.
TEST(SaveFile, AHardLinkKeepsTheOldContent) {
    TempDir dir;
    ChangeDir cd(dir.path());
    write_file("one.bin", "old");
    ASSERT_EQ(link("one.bin", "two.bin"), 0);
    ASSERT_TRUE(os::save_file("one.bin", "new", 3).ok());
    EXPECT_EQ(read_file("one.bin"), "new");
    EXPECT_EQ(read_file("two.bin"), "old");
}

// A save of a new file only never takes the place of anything, of whatever kind, and of many
// saves to one free name at once exactly one makes the file, whole.
TEST(SaveFile, ANewFileOnlyIsNeverPutInPlaceOfAnother) {
    TempDir dir;
    ChangeDir cd(dir.path());
    write_file("old.bin", "old");
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    ASSERT_EQ(mkdir("directory", 0755), 0);
    for (const char* taken : {"old.bin", "dangling", "directory"}) {
        os::SaveOutcome o = os::save_file(taken, "new", 3, os::SaveMode::new_only);
        EXPECT_EQ(o.fault, os::SaveFault::exists) << taken;
        EXPECT_EQ(os::save_fault_text(o), std::strerror(EEXIST));
    }
    EXPECT_EQ(read_file("old.bin"), "old");
    ASSERT_TRUE(os::save_file("fresh.bin", "new", 3, os::SaveMode::new_only).ok());
    EXPECT_EQ(read_file("fresh.bin"), "new");
    EXPECT_EQ(mode_of("fresh.bin") & 0777, mode_of("old.bin") & 0777);  // an ordinary new file's bits

    std::vector<std::thread> savers;
    std::atomic<int> made{0}, refused{0};
    for (int i = 0; i < 8; ++i)
        savers.emplace_back([&, i] {
            std::string bytes(4096, char('a' + i));
            os::SaveOutcome o = os::save_file("race.bin", bytes.data(), bytes.size(), os::SaveMode::new_only);
            ++(o.ok() ? made : refused);
            if (!o.ok()) {
                EXPECT_EQ(o.fault, os::SaveFault::exists);
            }
        });
    for (std::thread& t : savers) t.join();
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(refused.load(), 7);
    std::string won = read_file("race.bin");
    EXPECT_EQ(won.size(), 4096u);
    EXPECT_EQ(std::count(won.begin(), won.end(), won[0]), 4096);
    EXPECT_EQ(leftovers(dir.path()), "");
}

// Saves killed at random moments, by a signal nothing can catch: the target is always the old or
// the new content whole, and the next save leaves nothing of the killed ones behind.
TEST(SaveFile, AKilledSaveLeavesTheTargetWholeAndNothingBehind) {
    TempDir dir;
    ChangeDir cd(dir.path());
    const std::string one(1 << 20, 'a'), other((1 << 20) + 1, 'b');
    write_file("t.bin", one);
    std::mt19937 random(27);
    int left_by_kills = 0;
    for (int k = 0; k < 40; ++k) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (unsigned i = 0;; ++i) {
                const std::string& c = i % 2 ? one : other;
                os::save_file("t.bin", c.data(), c.size());
            }
        }
        usleep(useconds_t(random() % 6000));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        std::string now = read_file("t.bin");
        EXPECT_TRUE(now == one || now == other) << "torn: " << now.size() << " bytes";
        left_by_kills += !leftovers(dir.path()).empty();
    }
    ASSERT_TRUE(os::save_file("t.bin", "done", 4).ok());
    EXPECT_EQ(read_file("t.bin"), "done");
    EXPECT_EQ(leftovers(dir.path()), "") << left_by_kills << " kills left a temporary";
}

// What a killed save left is told from a save under way by the lock every save holds on its
// temporary: only the save's own names, unlocked, regular files, are removed.
TEST(SaveFile, OnlyStaleTemporariesOfTheSameTargetAreRemoved) {
    TempDir dir;
    ChangeDir cd(dir.path());
    write_file(".telvara-t.bin.Stale1", "left by a kill");
    write_file(".telvara-t.bin.Alive1", "a save under way");
    write_file(".telvara-other.bin.Stale2", "another target's");
    write_file("elsewhere", "kept");
    ASSERT_EQ(symlink("elsewhere", ".telvara-t.bin.Link01"), 0);
    int alive = open(".telvara-t.bin.Alive1", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(alive, 0);
    ASSERT_EQ(flock(alive, LOCK_EX), 0);
    ASSERT_TRUE(os::save_file("t.bin", "new", 3).ok());
    close(alive);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".telvara-other.bin.Stale2", ".telvara-t.bin.Alive1",
                                              ".telvara-t.bin.Link01", "elsewhere", "t.bin"}));
    EXPECT_EQ(read_file("elsewhere"), "kept");
    EXPECT_EQ(read_file("t.bin"), "new");
}
