// The terminal helpers of the tests leave nothing behind: the processes their panes ran (also
// those that ignore the hang-up of a closed terminal), the tmux server and its socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/tmux.h"

using namespace testing_support;

namespace {

bool running(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return false;
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The pids below `pid` (its children, theirs, ...).
std::vector<pid_t> below(pid_t pid) {
    std::vector<pid_t> all{pid};
    for (size_t k = 0; k < all.size(); ++k) {
        std::ifstream f("/proc/" + std::to_string(all[k]) + "/task/" + std::to_string(all[k]) + "/children");
        for (pid_t child; f >> child;) all.push_back(child);
    }
    all.erase(all.begin());
    return all;
}

TEST(TerminalCleanup, EndingTheServerEndsEverythingItsPanesRan) {
    if (system("tmux -V >/dev/null 2>&1") != 0 || system("script -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmux or script is not installed";
    std::vector<pid_t> pids;
    pid_t server = 0;
    std::string socket;
    {
        TmuxServer tmux("tmux -f /dev/null");
        socket = "/tmp/tmux-" + std::to_string(getuid()) + "/" + tmux.socket();
        // script keeps a terminal of its own and blocks the hang-up: it outlives its pane unless
        // it is ended.
        tmux.run("new-session -d " + shell_quote("script -q -f -c 'sleep 600' /dev/null; sleep 600"));
        server = pid_t(std::atol(tmux.run("display-message -p '#{pid}'").c_str()));
        ASSERT_GT(server, 1);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pid_t pane = pid_t(std::atol(tmux.run("display-message -p '#{pane_pid}'").c_str()));
        while ((pids = below(pane)).size() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pids.push_back(pane);
        ASSERT_GE(pids.size(), 3u) << "script and its sleep did not start";
        for (pid_t p : pids) ASSERT_TRUE(running(p)) << p;
    }
    for (pid_t p : pids) EXPECT_FALSE(running(p)) << p << " is still running";
    EXPECT_FALSE(running(server)) << "the tmux server is still running";
    struct stat st {};
    EXPECT_NE(stat(socket.c_str(), &st), 0) << socket << " was left";
}

}  // namespace
