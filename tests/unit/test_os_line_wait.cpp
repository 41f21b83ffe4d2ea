// The work that waits for the line (the screen's bytes for the terminal) is done by the port once
// the frame is out and before it waits, never before the frame.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "link/descriptor_port.h"
#include "os/line_wait.h"
#include "os/ticks.h"

namespace {

class LineWait : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
        os::set_clock(&clock);
        os::set_line_wait_work(
            [](void* t) {
                auto* test = static_cast<LineWait*>(t);
                ++test->works;
                // What the other end has received by the time the work is done.
                char buf[64];
                ssize_t n = read(test->ends[1], buf, sizeof buf);
                if (n > 0) test->seen_by_then.append(buf, size_t(n));
                if (test->answer) (void)!write(test->ends[1], "R", 1);
            },
            this);
    }
    void TearDown() override {
        os::set_line_wait_work(nullptr, nullptr);
        os::set_clock(nullptr);
        for (int fd : ends) close(fd);
    }
    int ends[2] = {-1, -1};
    os::ManualClock clock;
    int works = 0;
    bool answer = false;
    std::string seen_by_then;
};

TEST_F(LineWait, TheWorkIsDoneAfterTheFrameIsOutAndBeforeTheWaitForItsReply) {
    serial::DescriptorPort port(ends[0]);
    for (char c : std::string("FRAME")) port.put_byte(uint8_t(c));
    EXPECT_FALSE(port.byte_waiting());
    answer = true;
    EXPECT_TRUE(port.wait_byte_until_tick());
    EXPECT_EQ(works, 1);
    EXPECT_EQ(seen_by_then, "FRAME");
    EXPECT_EQ(port.take_byte(), 'R');
    // A byte already there needs no wait, and no work.
    (void)!write(ends[1], "S", 1);
    usleep(1000);
    EXPECT_TRUE(port.wait_byte_until_tick());
    EXPECT_EQ(works, 1);
}

TEST_F(LineWait, AWaitOfWholeTicksDoesTheWorkAfterTheQueuedBytesWentOut) {
    serial::DescriptorPort port(ends[0]);
    for (char c : std::string("CODE")) port.put_byte(uint8_t(c));
    port.wait_ticks(3);
    EXPECT_EQ(works, 1);
    EXPECT_EQ(seen_by_then, "CODE");
    EXPECT_EQ(clock.now, 3u);
}

}  // namespace
