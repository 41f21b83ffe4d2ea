#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "link/relay_link.h"
#include "support/paths.h"

using namespace testing_support;

// While the program holds the line no one else may open it; once it has closed it, the line is
// free again even though another party still holds it open.
TEST(LinkRelease, TheExclusiveClaimEndsWithTheLink) {
    TempDir suite;
    ASSERT_EQ(mkdir((suite / "KVX").c_str(), 0755), 0);
    ChangeDir cd(suite / "KVX");
    int master, slave;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ASSERT_EQ(symlink(name, (suite / "COM1").c_str()), 0);
    RelayLink link;
    ASSERT_EQ(open_link(link, 1, 9600, 1), LinkOpenError::none);
    int exclusive = 0;
    ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    close_link(link);
    ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    close(slave);
    close(master);
}
