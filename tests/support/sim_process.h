#pragma once
// The relay simulator as a separate process behind a pseudo-terminal, for tests of the program's
// side of the line: the suite's COM entry is linked to it, and its log tells what went on the line.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

struct SimLogLine {
    double time;       // monotonic seconds
    std::string what;  // "RX", "TX", ...
    std::vector<unsigned char> bytes;
};

class SimProcess {
public:
    // Starts telvara-sim --pty LINK --log LOG with `args` and waits until LINK is there.
    SimProcess(const std::string& link, const std::vector<std::string>& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    bool running() const { return pid_ > 0; }
    // The log as it stands (lines are written as frames complete).
    std::vector<SimLogLine> log() const;
    // Frames the relay received.
    std::vector<SimLogLine> received() const;
    const std::string& log_path() const { return log_; }

private:
    pid_t pid_ = -1;
    std::string link_;
    std::string log_;
};

}  // namespace testing_support
