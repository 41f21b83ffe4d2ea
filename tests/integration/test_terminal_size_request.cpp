// The terminal backend on an 80 x 24 pseudo-terminal of the test's own, which plays a terminal
// that honours the window-size request (it takes 25 rows when asked) or one that does not: the
// probe asks, draws on the rows it has at once, draws again on the rows it gets, and gives the
// user's size back as it leaves when it got another.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/paths.h"

namespace {

const std::string REQUEST = "\x1b[8;25;80t";
const std::string GIVE_BACK = "\x1b[8;24;80t";

class ProbeOnPty {
public:
    ProbeOnPty() {
        winsize ws{};
        ws.ws_row = 24;
        ws.ws_col = 80;
        std::string probe = testing_support::probe("term_probe");
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            execl(probe.c_str(), probe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~ProbeOnPty() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    // Reads what the probe writes until `text` has come after `from`; false after 5 s.
    bool wait_for(const std::string& text, size_t from = 0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (out.find(text, from) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) continue;
            char buf[4096];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return out.find(text, from) != std::string::npos;
            out.append(buf, size_t(n));
        }
        return true;
    }
    void resize(int rows, int cols) {
        winsize ws{};
        ws.ws_row = (unsigned short)rows;
        ws.ws_col = (unsigned short)cols;
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    void type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
    int end_status() {
        wait_for("\x01never");  // reads to the end of the output
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }
    std::string out;

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
};

TEST(TerminalSizeRequest, ATerminalThatHonoursItGetsTheScreenOnTwentyFiveRowsAndItsSizeBack) {
    ProbeOnPty probe;
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.wait_for(REQUEST)) << probe.out;
    size_t asked = probe.out.find(REQUEST) + REQUEST.size();
    // The screen is drawn on the rows there are, without waiting for an answer; the resize the
    // request causes (what an xterm does with it, here late) draws it again on the new size.
    ASSERT_TRUE(probe.wait_for("pid ", asked)) << probe.out;
    ASSERT_TRUE(probe.wait_for("\x1b[24;1H", asked)) << probe.out;
    probe.resize(25, 80);
    // The bottom frame line goes to row 25 (cursor addresses count from 1).
    ASSERT_TRUE(probe.wait_for("\x1b[25;1H", asked)) << probe.out;
    probe.type("\x1b\x1b");
    EXPECT_TRUE(probe.wait_for(GIVE_BACK, asked)) << probe.out;
    int status = probe.end_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(TerminalSizeRequest, ATerminalThatDoesNotHonourItGetsTheScreenOnItsTwentyFourRows) {
    ProbeOnPty probe;
    ASSERT_TRUE(probe.started());
    ASSERT_TRUE(probe.wait_for(REQUEST)) << probe.out;
    size_t asked = probe.out.find(REQUEST) + REQUEST.size();
    ASSERT_TRUE(probe.wait_for("pid ", asked)) << probe.out;
    ASSERT_TRUE(probe.wait_for("\x1b[24;1H", asked)) << probe.out;
    EXPECT_EQ(probe.out.find("Terminal too small"), std::string::npos);
    probe.type("\x1b\x1b");
    int status = probe.end_status();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Nothing past row 24 was addressed, and the size the user has was never asked to change back.
    EXPECT_EQ(probe.out.find("\x1b[25;", asked), std::string::npos);
    EXPECT_EQ(probe.out.find(GIVE_BACK), std::string::npos);
}

}  // namespace
