#pragma once
// The relay simulator for benchmarks: started on a pseudo-terminal linked at a path, waited for
// until it says its line is up, and ended; and a reply frame as the relay sends one.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench_support {

// Starts telvara-sim --pty `link` with `options` and returns once it has printed its line (or
// after 5 s). The process id, or -1 when it could not be started.
inline pid_t start_simulator(const std::string& link, const std::vector<std::string>& options) {
    std::vector<std::string> args = {std::string(TELVARA_BUILD_DIR) + "/telvara-sim", "--pty", link};
    args.insert(args.end(), options.begin(), options.end());
    int out[2];
    if (pipe(out) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (pid > 0 && poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {}
    close(out[0]);
    return pid;
}

inline void stop_simulator(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
}

// A whole frame of relay `unit` (family 14): header with its check, the data and their check.
inline std::vector<uint8_t> relay_frame(uint8_t kind, uint8_t sequence, char operation, char subcode,
                                        const std::vector<uint8_t>& data, uint8_t unit = 1) {
    std::vector<uint8_t> f = {
        0x01, 14, unit, kind, sequence, uint8_t(operation), uint8_t(subcode), uint8_t(data.size())};
    uint8_t x = 0;
    for (uint8_t b : f) x ^= b;
    f.push_back(x);
    uint8_t d = 0;
    for (uint8_t b : data) {
        f.push_back(b);
        d ^= b;
    }
    f.push_back(d);
    return f;
}

}  // namespace bench_support
