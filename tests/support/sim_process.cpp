/*
 * Starts the simulator as a child process and reads back what it logged. The child gets the link
 * and log paths on its command line, and the log file is the one channel by which its traffic
 * reaches the test. The constructor waits for the link, and the destructor stops the child before
 * removing the log.
 */
#include "support/sim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/paths.h"

extern char** environ;

namespace testing_support {

SimProcess::SimProcess(const std::string& link, const std::vector<std::string>& args)
    : link_(link), log_(link + ".log") {
    std::vector<std::string> argv = {binary("telvara-sim"), "--pty", link, "--log", log_};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, which must stay unchanged until the spawn.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // With -1, running() is false and both the wait below and the destructor's kill are skipped.
    if (posix_spawn(&pid_, cargv[0], &actions, nullptr, cargv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Gives up after 500 rounds of 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && pid_ > 0 && access(link.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

SimProcess::~SimProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    unlink(log_.c_str());
}

std::vector<SimLogLine> SimProcess::log() const {
    std::vector<SimLogLine> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
        std::istringstream ws(line);
        SimLogLine l{};
        if (!(ws >> l.time >> l.what)) continue;
        for (std::string hex; ws >> hex;) {
            // "2.5 RX 01 03 end" gives the bytes 01 and 03; "end" has three characters and stops
            // the reading.
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0]))) break;
            l.bytes.push_back(static_cast<unsigned char>(std::stoi(hex, nullptr, 16)));
        }
        lines.push_back(l);
    }
    return lines;
}

std::vector<SimLogLine> SimProcess::received() const {
    std::vector<SimLogLine> rx;
    for (auto& l : log())
        if (l.what == "RX") rx.push_back(l);
    return rx;
}

}  // namespace testing_support
