#pragma once
// Runs the relay simulator on a pseudo-terminal and talks to it with frames built byte by byte,
// the way the far end of a serial line sees them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/paths.h"

extern char** environ;

namespace sim_test {

using Bytes = std::vector<std::uint8_t>;

inline double now_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A whole frame: header with its XOR check, data, data check (0 without data).
inline Bytes frame(std::uint8_t family, std::uint8_t unit, std::uint8_t kind, std::uint8_t seq, char op, char sub,
                   const Bytes& data) {
    Bytes f{0x01, family, unit, kind, seq, std::uint8_t(op), std::uint8_t(sub), std::uint8_t(data.size())};
    std::uint8_t x = 0;
    for (auto b : f) x ^= b;
    f.push_back(x);
    std::uint8_t d = 0;
    for (auto b : data) {
        f.push_back(b);
        d ^= b;
    }
    f.push_back(d);
    return f;
}

inline std::uint8_t xor_of(const Bytes& b, std::size_t from, std::size_t to) {
    std::uint8_t x = 0;
    for (std::size_t i = from; i < to; ++i) x ^= b[i];
    return x;
}

// The data bytes of a frame read whole.
inline Bytes data_of(const Bytes& f) { return Bytes(f.begin() + 9, f.end() - 1); }

inline void make_raw(int fd) {
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

// One byte, or nothing when none came within `timeout_ms`.
inline std::optional<std::uint8_t> read_byte(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    std::uint8_t b;
    if (read(fd, &b, 1) != 1) return std::nullopt;
    return b;
}

// Everything that arrives until the line has been quiet for `quiet_ms`.
inline Bytes read_until_quiet(int fd, int quiet_ms) {
    Bytes out;
    while (auto b = read_byte(fd, quiet_ms)) out.push_back(*b);
    return out;
}

// A frame as it came: from the start byte (bytes before it go to `skipped`) to its data check,
// its length taken from header byte 7. Empty when the line stays silent.
inline Bytes read_frame(int fd, int timeout_ms = 2000, Bytes* skipped = nullptr) {
    Bytes f;
    while (true) {
        auto b = read_byte(fd, timeout_ms);
        if (!b) return {};
        if (*b == 0x01) {
            f.push_back(*b);
            break;
        }
        if (skipped) skipped->push_back(*b);
    }
    while (f.size() < 9) {
        auto b = read_byte(fd, timeout_ms);
        if (!b) return {};
        f.push_back(*b);
    }
    std::size_t total = 10u + f[7];
    while (f.size() < total) {
        auto b = read_byte(fd, timeout_ms);
        if (!b) return {};
        f.push_back(*b);
    }
    return f;
}

inline void send(int fd, const Bytes& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// Checks what every reply must be: both checks sound, family 14, the unit of the relay.
inline void expect_sound_reply(const Bytes& f, std::uint8_t unit) {
    ASSERT_GE(f.size(), 10u);
    EXPECT_EQ(f[0], 0x01);
    EXPECT_EQ(f[1], 0x0E);
    EXPECT_EQ(f[2], unit);
    EXPECT_EQ(xor_of(f, 0, 9), 0) << "header check";
    EXPECT_EQ(xor_of(f, 9, f.size()), 0) << "data check";
    EXPECT_EQ(f.size(), 10u + f[7]);
}

class SimProcess {
public:
    explicit SimProcess(std::vector<std::string> args) {
        link_ = dir_ / "relay";
        log_ = dir_ / "sim.log";
        std::vector<std::string> argv{testing_support::binary("telvara-sim"), "--pty", link_, "--log", log_};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (auto& a : argv) cargs.push_back(a.data());
        cargs.push_back(nullptr);

        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, cargs[0], &actions, nullptr, cargs.data(), environ) != 0)
            throw std::runtime_error("cannot start the simulator");
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        while (auto b = read_byte(out[0], 5000)) {
            if (*b == '\n') break;
            slave_path_ += char(*b);
        }
        close(out[0]);
        open_slave();
    }

    ~SimProcess() {
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) stop();
    }

    void open_slave() {
        fd_ = open(link_.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) throw std::runtime_error("cannot open the simulator's terminal " + link_);
        make_raw(fd_);
    }
    void close_slave() {
        close(fd_);
        fd_ = -1;
    }

    // SIGTERM; the exit status (or -1 when it did not exit normally).
    int stop() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Sends a request and reads one frame back.
    Bytes exchange(const Bytes& request, int timeout_ms = 2000) {
        send(fd_, request);
        return read_frame(fd_, timeout_ms);
    }

    int fd() const { return fd_; }
    pid_t pid() const { return pid_; }
    const std::string& link() const { return link_; }
    const std::string& slave_path() const { return slave_path_; }
    std::string log_text() const { return testing_support::read_file(log_); }

private:
    testing_support::TempDir dir_;
    std::string link_, log_, slave_path_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

// Requests of relay `unit` for group `code` with a 3-byte mask.
inline Bytes read_request(std::uint8_t unit, char code, Bytes mask) {
    Bytes data{std::uint8_t(code)};
    data.insert(data.end(), mask.begin(), mask.end());
    return frame(0x0E, unit, 0x03, 1, 'A', 'L', data);
}
inline Bytes write_request(std::uint8_t unit, char code, Bytes mask, const Bytes& payload, std::uint8_t kind = 0x03,
                           std::uint8_t seq = 1) {
    Bytes data{std::uint8_t(code)};
    data.insert(data.end(), mask.begin(), mask.end());
    data.insert(data.end(), payload.begin(), payload.end());
    return frame(0x0E, unit, kind, seq, 'A', 'E', data);
}

}  // namespace sim_test
