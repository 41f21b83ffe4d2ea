/*
 * Forks the simulator with its standard output on a pipe and takes the first line it prints as the
 * slave path. That line also shows it has started, so slave stays empty when none comes.
 */
#include "support/proto_sim.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/paths.h"

namespace testing_support {

RelaySimulator::RelaySimulator(const std::string& link, const std::vector<std::string>& args) {
    int out[2];
    if (pipe(out) != 0) return;
    std::string program = binary("telvara-sim");
    std::vector<std::string> all = {program, "--pty", link};
    all.insert(all.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit leaves out the exit handlers copied from the test
        // process.
        _exit(127);
    }
    // With the parent's write end closed, a simulator that dies early ends the read below.
    close(out[1]);
    std::string line;
    while (pid_ > 0) {
        pollfd p{out[0], POLLIN, 0};
        // Five seconds for each byte, not for the whole line.
        if (poll(&p, 1, 5000) <= 0) break;
        char c;
        if (read(out[0], &c, 1) != 1) break;
        if (c == '\n') {
            slave = line;
            break;
        }
        line += c;
    }
    close(out[0]);
}

RelaySimulator::~RelaySimulator() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
}

}  // namespace testing_support
