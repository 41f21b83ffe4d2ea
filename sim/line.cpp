/*
 * Carries bytes between the simulator and its descriptors, and delays them to match a serial speed
 * when one is given. Receiving pushes rx_free_ forward by the time the bytes would have taken,
 * wait_received() sleeps until that moment, and send() spaces its bytes along tx_free_, all as
 * absolute times on the monotonic clock. The shared stop flag turns a wait or a send into an early
 * return. The frame log stamps its entries from the same clock.
 */
#include "line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

namespace sim {

double monotonic_seconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Line::Line(int in_fd, int out_fd, long baud, const volatile std::sig_atomic_t* stop, int wake_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      byte_time_(baud > 0 ? 10.0 / double(baud) : 0.0),
      stop_(stop),
      wake_fd_(wake_fd) {}

Line::Wait Line::receive(Bytes& out, int timeout_ms) {
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int r = poll(fds, 2, timeout_ms);
    // The flag is tested before poll's result, since a signal shows up either as EINTR or as a
    // readable wake descriptor, and both must end as STOP.
    if (*stop_) return Wait::STOP;
    if (r < 0) return errno == EINTR ? Wait::TIMEOUT : Wait::CLOSED;
    if (r == 0) return Wait::TIMEOUT;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        std::uint8_t buf[512];
        ssize_t n = read(in_fd_, buf, sizeof buf);
        if (n > 0) {
            // At 9600 baud a byte takes about 1.04 ms: 8 bytes read at 10.000 s on a silent wire
            // set this to about 10.0083, and 4 more read at 10.002 are added to that, giving
            // 10.0125.
            if (byte_time_ > 0) rx_free_ = std::max(monotonic_seconds(), rx_free_) + double(n) * byte_time_;
            out.insert(out.end(), buf, buf + n);
            return Wait::DATA;
        }
        if (n == 0) return Wait::CLOSED;
        if (errno == EAGAIN || errno == EINTR) return Wait::TIMEOUT;
        if (errno == EIO) {
            // A pseudo-terminal whose slave nobody holds: wait for it to be opened again
            // without turning the hang-up into a busy loop.
            poll(fds + 1, 1, 50);
            return *stop_ ? Wait::STOP : Wait::TIMEOUT;
        }
        return Wait::CLOSED;
    }
    return Wait::TIMEOUT;
}

bool Line::sleep_until(double when) {
    timespec ts;
    ts.tv_sec = time_t(std::floor(when));
    ts.tv_nsec = long((when - std::floor(when)) * 1e9);
    // Rounding can bring the fraction up to a full second, which clock_nanosleep refuses as
    // invalid.
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    while (true) {
        if (*stop_) return false;
        // The deadline is absolute, so going round again after a signal does not lengthen the
        // sleep. The error comes as the return value, not in errno.
        int r = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
        if (r == 0) return !*stop_;
        if (r != EINTR) return false;
    }
}

bool Line::wait_received() {
    if (byte_time_ <= 0 || rx_free_ <= monotonic_seconds()) return !*stop_;
    return sleep_until(rx_free_);
}

bool Line::write_all(const std::uint8_t* bytes, std::size_t count) {
    bool flushed = false;
    while (count > 0) {
        if (*stop_) return false;
        ssize_t n = write(out_fd_, bytes, count);
        if (n > 0) {
            bytes += n;
            count -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd fd{out_fd_, POLLOUT, 0};
            if (poll(&fd, 1, 1000) > 0) continue;
            // Nobody is reading the slave: what waits there is stale, the program flushes it
            // anyway when it next sends.
            if (slave_fd_ >= 0 && !flushed) {
                // On the slave side the input queue holds what the master wrote. One flush is
                // allowed per call, so a second stall fails the write.
                tcflush(slave_fd_, TCIFLUSH);
                flushed = true;
                continue;
            }
            return false;
        }
        return false;
    }
    return true;
}

bool Line::send(const Bytes& bytes) {
    if (byte_time_ <= 0) return write_all(bytes.data(), bytes.size());
    // Every byte reaches the far end one byte time after the one before it; the schedule is
    // kept on absolute times so that late wake-ups do not add up over a frame.
    double due = std::max(monotonic_seconds(), tx_free_);
    for (std::uint8_t b : bytes) {
        due += byte_time_;
        if (!sleep_until(due)) return false;
        if (!write_all(&b, 1)) return false;
    }
    tx_free_ = due;
    return true;
}

bool open_pty(int& master_fd, int& slave_fd, std::string& slave_path, std::string& error) {
    if (openpty(&master_fd, &slave_fd, nullptr, nullptr, nullptr) != 0) {
        error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    termios t;
    // Raw mode keeps the terminal layer from echoing or translating bytes, which would corrupt
    // binary frames.
    if (tcgetattr(slave_fd, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(slave_fd, TCSANOW, &t);
    }
    char name[256];
    if (ttyname_r(slave_fd, name, sizeof name) != 0) {
        error = "cannot name the pseudo-terminal slave";
        return false;
    }
    slave_path = name;
    // Non-blocking mode makes a full buffer return EAGAIN, which write_all() needs in order to
    // time the stall and flush.
    fcntl(master_fd, F_SETFL, fcntl(master_fd, F_GETFL) | O_NONBLOCK);
    fcntl(master_fd, F_SETFD, FD_CLOEXEC);
    fcntl(slave_fd, F_SETFD, FD_CLOEXEC);

    return true;
}

bool FrameLog::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
}

FrameLog::~FrameLog() {
    if (file_) std::fclose(file_);
}

void FrameLog::write(const char* tag, const Bytes& bytes, const std::string& note) {
    if (!file_) return;
    std::fprintf(file_, "%.6f %s %s%s%s\n", monotonic_seconds(), tag, hex_text(bytes).c_str(), note.empty() ? "" : " ",
                 note.c_str());
    std::fflush(file_);
}

}  // namespace sim
