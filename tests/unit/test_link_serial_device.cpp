#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "link/relay_link.h"
#include "support/paths.h"

using namespace testing_support;

namespace {

class LinkRelease : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((suite / "KVX").c_str(), 0755), 0);
        cd = std::make_unique<ChangeDir>(suite / "KVX");
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        slave_name = name;
        ASSERT_EQ(symlink(name, (suite / "COM1").c_str()), 0);
    }
    void TearDown() override {
        cd.reset();
        close(slave);
        close(master);
    }
    // Whether another program could take the line's lock now.
    bool others_can_lock() const {
        int other = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (other < 0) return false;
        bool free = flock(other, LOCK_EX | LOCK_NB) == 0;
        close(other);
        return free;
    }
    TempDir suite;
    std::unique_ptr<ChangeDir> cd;
    int master = -1, slave = -1;
    std::string slave_name;
};

// While the program holds the line no one else may lock it; once it has closed it, the line is
// free again even though another party still holds it open.
TEST_F(LinkRelease, TheClaimOnTheLineEndsWithTheLink) {
    RelayLink link;
    ASSERT_EQ(open_link(link, 1, 9600, 1), LinkOpenError::none);
    EXPECT_FALSE(others_can_lock());
    RelayLink second;
    EXPECT_EQ(open_link(second, 1, 9600, 1), LinkOpenError::busy);
    close_link(link);
    EXPECT_TRUE(others_can_lock());
}

// A run killed while it holds the line leaves no claim behind for the next one, even while
// another party (here the test itself, as a modem's other user would) keeps the line open.
TEST_F(LinkRelease, AKilledRunLeavesTheLineFreeForTheNext) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RelayLink link;
        char ok = open_link(link, 1, 9600, 1) == LinkOpenError::none ? 'y' : 'n';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    EXPECT_EQ(ok, 'y');
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    // The next run, as an ordinary user would start it: root passes claims that bind others.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(slave_name.c_str(), 0666), 0);
        ASSERT_EQ(chmod(suite.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod((suite / "KVX").c_str(), 0755), 0);
    }
    pid_t next = fork();
    ASSERT_GE(next, 0);
    if (next == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        RelayLink link;
        LinkOpenError e = open_link(link, 1, 9600, 1);
        _exit(e == LinkOpenError::none ? 0 : 10 + int(e));
    }
    ASSERT_EQ(waitpid(next, &status, 0), next);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the next run could not open the line (10 + reason "
                                      << WEXITSTATUS(status) - 10 << ")";
}

// A line this user may not open says so, as an ordinary user meets it (root opens anything).
TEST_F(LinkRelease, ALineTheUserMayNotOpenSaysSo) {
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(slave_name.c_str(), 0600), 0);  // root's alone; the child is nobody
        ASSERT_EQ(chmod(suite.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod((suite / "KVX").c_str(), 0755), 0);
    } else {
        ASSERT_EQ(chmod(slave_name.c_str(), 0000), 0);  // not even its owner's
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        RelayLink link;
        _exit(open_link(link, 1, 9600, 1) == LinkOpenError::no_permission ? 0 : 1);
    }
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
