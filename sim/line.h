#pragma once
// The relay's end of the serial line: a pseudo-terminal master or standard input and output,
// with the byte timing of a real line when a speed is given.
#include <csignal>
#include <cstdio>
#include <string>

#include "frames.h"

namespace sim {

// Seconds on the monotonic clock, the time base of the log and of the pacing.
double monotonic_seconds();

class Line {
public:
    // `baud` 0: bytes go out as fast as the descriptor takes them. `stop` is raised by the
    // signal handler, which also writes a byte to `wake_fd` so that a wait ends at once.
    Line(int in_fd, int out_fd, long baud, const volatile std::sig_atomic_t* stop, int wake_fd);

    // When writes to the master stall because nobody drains the slave (the program closed it),
    // the stale bytes there are discarded through this descriptor.
    void set_slave(int slave_fd) { slave_fd_ = slave_fd; }

    enum class Wait { DATA, TIMEOUT, STOP, CLOSED };
    // Waits up to `timeout_ms` (-1: no limit) for bytes and appends what is there to `out`.
    Wait receive(Bytes& out, int timeout_ms);

    // Sleeps until the bytes received so far would have finished arriving at the line's speed:
    // a reply never starts before the request is off the wire. False when stopped.
    bool wait_received();

    // Sends the bytes, each at its due time at the line's speed. False when stopped or the line
    // failed.
    bool send(const Bytes& bytes);

private:
    bool sleep_until(double when);
    bool write_all(const std::uint8_t* bytes, std::size_t count);

    int in_fd_, out_fd_;
    double byte_time_;  // seconds per byte (10 bits), 0 without pacing
    const volatile std::sig_atomic_t* stop_;
    int wake_fd_;
    int slave_fd_ = -1;
    double rx_free_ = 0;  // when the receive wire falls silent
    double tx_free_ = 0;  // when the transmit wire is free for the next byte
};

// Opens a raw pseudo-terminal pair; `slave_path` names the slave. False with `error` set on failure.
bool open_pty(int& master_fd, int& slave_fd, std::string& slave_path, std::string& error);

// One line per frame: "<seconds> <tag> <hex bytes>", flushed at once. Tags: RX a frame received,
// TX a frame (or echo) sent, BAD a damaged frame received and ignored (followed by the reason),
// NOISE junk bytes sent before a reply.
class FrameLog {
public:
    bool open(const std::string& path);
    ~FrameLog();
    void write(const char* tag, const Bytes& bytes, const std::string& note = {});

private:
    std::FILE* file_ = nullptr;
};

}  // namespace sim
