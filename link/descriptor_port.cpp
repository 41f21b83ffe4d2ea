#include "link/descriptor_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/line_wait.h"
#include "os/ticks.h"

namespace serial {
namespace {

// Ticks the transmit side may stall before the rest of a frame is dropped (the per-byte
// silence budget of a reply).
constexpr unsigned WRITE_STALL_TICKS = 180;

// Full buffers read out at most by one discard (64 KiB: more than any line's kernel queue holds).
constexpr int DISCARD_READS = 64;

}  // namespace

DescriptorPort::DescriptorPort(int fd, bool owns) : fd_(fd), owns_(owns) {
    struct stat st{};
    socket_ = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

long DescriptorPort::send_some(const uint8_t* bytes, size_t length) {
    // A device server that dropped the connection fails the write; it must not end the program.
    if (socket_) return ::send(fd_, bytes, length, MSG_NOSIGNAL);
    return write(fd_, bytes, length);
}

DescriptorPort::~DescriptorPort() {
    flush();
    if (owns_ && fd_ >= 0) {
        // The lock goes with the descriptor: the launcher or the next module can open the line
        // while something else (a modem's other user) still holds it open.
        close(fd_);
    }
}

void DescriptorPort::discard() {
    rx_head_ = rx_tail_ = 0;
    tx_length_ = 0;
    // Bytes already handed to the kernel's output queue are on their way to the line (a frame is
    // always written whole), so only the input side is emptied: read out, which is what a flush
    // of the input queue does, and tells in the same call whether anything was there. A read
    // that does not fill the buffer has taken all the kernel held; a babbling line is read out
    // for at most one buffer more per byte the line can bring meanwhile (the loop is bounded).
    for (int reads = 0; reads < DISCARD_READS; ++reads) {
        ssize_t n = read(fd_, rx_, RECEIVE_BUFFER);
        if (n < 0 && errno == EINTR) continue;
        if (n == ssize_t(RECEIVE_BUFFER)) continue;
        break;
    }
    // The input is empty as of now: the wait for the reply goes straight to polling.
    found_empty_ = true;
}

void DescriptorPort::put_byte(uint8_t b) {
    if (tx_length_ == TRANSMIT_BUFFER) flush();
    if (tx_length_ == TRANSMIT_BUFFER) tx_length_ = 0;  // the line would not take it: dropped
    tx_[tx_length_++] = b;
}

void DescriptorPort::flush() {
    size_t done = 0;
    os::Clock& clock = os::clock();
    unsigned stalled = 0;
    while (done < tx_length_) {
        ssize_t n = send_some(tx_ + done, tx_length_ - done);
        if (n > 0) {
            done += size_t(n);
            stalled = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;  // write errors are not looked at
        if (stalled >= WRITE_STALL_TICKS) break;
        uint32_t before = clock.ticks();
        pollfd p{fd_, POLLOUT, 0};
        int r = poll(&p, 1, clock.ms_to_next_tick());
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
        if (r == 0) {
            if (clock.ticks() == before) clock.wait_ticks(1);
            ++stalled;
        }
    }
    tx_length_ = 0;
}

bool DescriptorPort::fill() {
    if (rx_head_ < rx_tail_) return true;
    rx_head_ = rx_tail_ = 0;
    // The line was found empty and has not been waited on since: the caller's wait tells (a poll
    // that returns at once when a byte came meanwhile), no second look is needed.
    if (found_empty_) return false;
    for (;;) {
        ssize_t n = read(fd_, rx_, RECEIVE_BUFFER);
        if (n > 0) {
            rx_tail_ = size_t(n);
            found_empty_ = false;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        found_empty_ = true;
        return false;
    }
}

bool DescriptorPort::byte_waiting() { return fill(); }

int DescriptorPort::take_byte() {
    if (!fill()) return -1;
    return rx_[rx_head_++];
}

bool DescriptorPort::wait_byte_until_tick() {
    flush();
    // Right after a look that found nothing (the usual wait for a reply) the poll alone tells.
    bool just_empty = found_empty_ && rx_head_ == rx_tail_;
    found_empty_ = false;
    if (!just_empty && fill()) return true;
    // The frame is out and its reply not yet in: what waits for the line is done now.
    os::do_line_wait_work();
    os::Clock& clock = os::clock();
    uint32_t start = clock.ticks();
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, clock.ms_to_next_tick());
        if (r < 0 && errno == EINTR) continue;
        if (r > 0) {
            if (fill()) return true;
            // Readable without data: the other end hung up or the descriptor failed. Nothing will
            // come; sleep out the tick rather than spin on the descriptor.
            clock.wait_ticks(1);
            return false;
        }
        if (r < 0) {
            clock.wait_ticks(1);
            return false;
        }
        // The poll is a look that found nothing: the next look can wait for the line at once.
        found_empty_ = true;
        if (clock.ticks() != start) return false;
        // The time-out ended before the tick count moved (a clock of a test): let it move.
        clock.wait_ticks(1);
        return false;
    }
}

void DescriptorPort::wait_ticks(unsigned n) {
    flush();
    os::do_line_wait_work();
    os::clock().wait_ticks(n);
    found_empty_ = false;  // the line may have brought bytes meanwhile
}

}  // namespace serial
