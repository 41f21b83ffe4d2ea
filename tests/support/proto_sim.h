#pragma once
// The relay simulator as a child process on a pseudo-terminal: started with its options, its
// slave linked as the suite's COM1, stopped with SIGTERM when the object goes.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class RelaySimulator {
public:
    // Starts `telvara-sim --pty <link> args...`; returns once it has printed its slave path.
    RelaySimulator(const std::string& link, const std::vector<std::string>& args);
    ~RelaySimulator();
    RelaySimulator(const RelaySimulator&) = delete;
    RelaySimulator& operator=(const RelaySimulator&) = delete;
    bool running() const { return !slave.empty(); }
    std::string slave;

private:
    pid_t pid_ = -1;
};

}  // namespace testing_support
