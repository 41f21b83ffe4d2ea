#include "link/descriptor_port.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "os/line_wait.h"
#include "os/ticks.h"

namespace serial {
namespace {

// Ticks the transmit side may stall before the rest of a frame is dropped (the per-byte
// silence budget of a reply).
constexpr unsigned WRITE_STALL_TICKS = 180;

// Full buffers read out at most by one discard (64 KiB: more than any line's kernel queue holds).
constexpr int DISCARD_READS = 64;

// The longest sleep for the rest of a frame (about four ticks): a slow line's long frame is
// slept in a few pieces, so that the exchange window's count and countdown still move.
constexpr int64_t PACE_MAX_NS = 220'000'000;

// Bytes of a frame's rest still missing that are waited for as they come rather than slept for:
// a sender a little behind its pace costs a wake-up, not a character time of sleep.
constexpr size_t PACE_MIN_BYTES = 3;

// Bit times slept beyond the wire time of the answer awaited (the far end's turnaround): enough
// for the last byte to be in on most turns, short beside a character time.
constexpr int64_t PACE_MARGIN_BITS = 1;

// The timer slack of a thread that sleeps for a line's bytes (ns): its sleeps end within a
// microsecond of when asked, not the default 50 µs later (a bit time at 19200 bit/s).
constexpr unsigned long PACE_TIMER_SLACK_NS = 1000;

bool connection_lost(int error) { return error != EINTR && error != EAGAIN && error != EWOULDBLOCK; }

}  // namespace

DescriptorPort::DescriptorPort(int fd, bool owns) : fd_(fd), owns_(owns) {
    struct stat st {};
    socket_ = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

void DescriptorPort::set_line_speed(unsigned speed) { character_ns_ = speed ? int64_t(10'000'000'000 / speed) : 0; }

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

void DescriptorPort::end_of_stream() {
    // Only a device server's connection ends for good; a terminal device that reads nothing is
    // left to the silence budget, as a relay that does not answer.
    if (socket_) fault_ = LineFault::closed;
}

size_t DescriptorPort::read_some(uint8_t* into, size_t room, bool& drained) {
    drained = true;
    for (;;) {
        ssize_t n = read(fd_, into, room);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && socket_ && connection_lost(errno))) {
            end_of_stream();
            return 0;
        }
        if (n < 0) return 0;
        drained = size_t(n) < room;
        if (watch_telnet_) {
            // A relay's frame starts with its start byte: a first IAC and command is a telnet server.
            for (ssize_t i = 0; i < n && first_seen_ < 2; ++i) first_bytes_[first_seen_++] = into[i];
            if (first_seen_ == 2) {
                watch_telnet_ = false;
                if (starts_with_telnet(first_bytes_, 2)) fault_ = LineFault::telnet;
            }
        }
        if (!telnet_) return size_t(n);
        size_t data = telnet_->decode(into, size_t(n));
        if (!telnet_->answers.empty()) {
            // A few bytes that answer the server's options: one write, whatever it takes of them.
            (void)send_some(telnet_->answers.data(), telnet_->answers.size());
            telnet_->answers.clear();
        }
        // Commands alone: the descriptor may hold more behind them.
        if (data == 0 && !drained) continue;
        return data;
    }
}

void DescriptorPort::discard() {
    rx_head_ = rx_tail_ = 0;
    tx_length_ = 0;
    found_empty_ = true;
    bytes_at_ns_ = -1;  // a new exchange: what comes next is no frame already under way
    sent_until_ns_ = 0;
    if (fault_ != LineFault::none) return;
    // A look that found the input empty less than a character time ago: nothing whole can have
    // come since (a byte then on the wire would have come just after the read-out as well), so
    // the read-out is spared.
    if (character_ns_ > 0 && emptied_at_ns_ >= 0 && os::monotonic_ns() - emptied_at_ns_ < character_ns_) return;
    // Bytes already handed to the kernel's output queue are on their way to the line (a frame is
    // always written whole), so only the input side is emptied: read out, which is what a flush
    // of the input queue does, and tells in the same call whether anything was there. A read
    // that does not fill the buffer has taken all the kernel held; a babbling line is read out
    // for at most one buffer more per byte the line can bring meanwhile (the loop is bounded).
    for (int reads = 0; reads < DISCARD_READS && fault_ == LineFault::none; ++reads) {
        bool drained = true;
        read_some(rx_, RECEIVE_BUFFER, drained);
        if (drained) break;
    }
    emptied_at_ns_ = -1;
}

void DescriptorPort::put_byte(uint8_t b) {
    auto queue = [this](uint8_t byte) {
        if (tx_length_ == TRANSMIT_BUFFER) flush();
        if (tx_length_ == TRANSMIT_BUFFER) tx_length_ = 0;  // the line would not take it: dropped
        tx_[tx_length_++] = byte;
    };
    if (!telnet_) return queue(b);
    uint8_t escaped[2];
    size_t n = 0;
    escaped[n++] = b;
    if (b == telnet::IAC)
        escaped[n++] = telnet::IAC;
    else if (b == 0x0D && !telnet_->binary_to_server)
        escaped[n++] = 0x00;
    // An escaped pair never straddles two writes.
    if (tx_length_ + n > TRANSMIT_BUFFER) flush();
    for (size_t i = 0; i < n; ++i) queue(escaped[i]);
}

void DescriptorPort::flush() {
    size_t done = 0;
    os::Clock& clock = os::clock();
    unsigned stalled = 0;
    while (done < tx_length_ && fault_ == LineFault::none) {
        ssize_t n = send_some(tx_ + done, tx_length_ - done);
        if (n > 0) {
            done += size_t(n);
            stalled = 0;
            bytes_at_ns_ = -1;  // a frame went out: its answer is not under way yet
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            // A device server's connection that fails a write is gone; a device's write error is
            // left to the reply's silence.
            end_of_stream();
            break;
        }
        if (stalled >= WRITE_STALL_TICKS) break;
        uint32_t before = clock.ticks();
        pollfd p{fd_, POLLOUT, 0};
        int r = poll(&p, 1, clock.ms_to_next_tick());
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            end_of_stream();
            break;
        }
        if (r == 0) {
            if (clock.ticks() == before) clock.wait_ticks(1);
            ++stalled;
        }
    }
    // On a line of known pace the frame is on the wire for its length's characters: no answer
    // can begin before it has gone.
    if (done > 0 && character_ns_ > 0) sent_until_ns_ = os::monotonic_ns() + int64_t(done) * character_ns_;
    tx_length_ = 0;
}

void DescriptorPort::note_read(size_t got, bool drained) {
    found_empty_ = got == 0;
    // More than a frame's rest at once: the line outruns its pace (a pseudo-terminal, a network
    // buffer), and an answer is waited for as it comes.
    if (got > wanted_) paced_ = false;
    drained_ = drained;
    if (character_ns_ <= 0) return;  // no pace: nothing to time
    int64_t now = os::monotonic_ns();
    emptied_at_ns_ = drained ? now : -1;
    if (got > 0) bytes_at_ns_ = now;
}

bool DescriptorPort::frame_coming() const {
    return character_ns_ > 0 && drained_ && bytes_at_ns_ >= 0 && os::monotonic_ns() - bytes_at_ns_ < 2 * character_ns_;
}

bool DescriptorPort::fill() {
    if (rx_head_ < rx_tail_) return true;
    rx_head_ = rx_tail_ = 0;
    // The line was found empty and has not been waited on since: the caller's wait tells (a poll
    // that returns at once when a byte came meanwhile), no second look is needed.
    if (found_empty_ || fault_ != LineFault::none || frame_coming()) return false;
    bool drained = true;
    rx_tail_ = read_some(rx_, RECEIVE_BUFFER, drained);
    note_read(rx_tail_, drained || rx_tail_ == 0);
    return rx_tail_ > 0;
}

bool DescriptorPort::pace(size_t want, int64_t extra_ns) {
    size_t have = rx_tail_ - rx_head_;
    if (character_ns_ <= 0 || have >= want || fault_ != LineFault::none) return have > 0;
    if (want - have < PACE_MIN_BYTES && extra_ns == 0) return have > 0;
    int64_t ns = std::min<int64_t>(int64_t(want - have) * character_ns_ + extra_ns, PACE_MAX_NS);
    if (!slack_set_) {
        // Once, on the thread that waits for the line (the program's own or a line's worker).
        (void)prctl(PR_SET_TIMERSLACK, PACE_TIMER_SLACK_NS, 0, 0, 0);
        slack_set_ = true;
    }
    timespec sleep{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
    int input = os::line_wait_input();
    pollfd key{input, POLLIN, 0};
    int r = ppoll(input >= 0 ? &key : nullptr, input >= 0 ? 1 : 0, &sleep, nullptr);
    if (input >= 0 && r >= 0) os::line_input_found(r > 0);
    // What came meanwhile goes behind what is waiting.
    if (rx_head_ > 0) {
        std::memmove(rx_, rx_ + rx_head_, have);
        rx_head_ = 0;
        rx_tail_ = have;
    }
    bool drained = true;
    size_t got = read_some(rx_ + rx_tail_, RECEIVE_BUFFER - rx_tail_, drained);
    rx_tail_ += got;
    note_read(got, drained || got == 0);
    return rx_tail_ > rx_head_;
}

bool DescriptorPort::byte_waiting() {
    // A read that emptied the descriptor less than a character time ago answers for the line (a
    // byte then on the wire would have been missed by a look now as well).
    if (rx_head_ == rx_tail_ && drained_ && character_ns_ > 0 && emptied_at_ns_ >= 0 &&
        os::monotonic_ns() - emptied_at_ns_ < character_ns_)
        return false;
    return fill();
}

int DescriptorPort::take_byte() {
    if (!fill()) return -1;
    return rx_[rx_head_++];
}

bool DescriptorPort::wait_byte_until_tick() { return wait_frame_bytes(1); }

bool DescriptorPort::wait_frame_bytes(size_t want) {
    wanted_ = want;
    flush();
    if (fault_ != LineFault::none) return false;
    // A frame that is coming (the read that emptied the descriptor brought its last bytes a
    // moment ago, on a line of known pace): its rest is slept for at once, without a look or a
    // wake-up for the next byte first.
    if (rx_head_ == rx_tail_ && frame_coming()) {
        rx_head_ = rx_tail_ = 0;
        if (pace(want)) return true;
        if (fault_ != LineFault::none) return false;
    }
    // The wait for the answer to a frame just sent: the frame's own wire time and the answer's
    // (the `want` bytes the caller expects) are slept first (a key ends the sleep), then what
    // came is read: one wake-up for the whole answer when it is as long as expected.
    if (rx_head_ == rx_tail_ && sent_until_ns_ > 0 && paced_) {
        // A bit time more, for the far end's turnaround: the answer's last byte is in when the
        // sleep ends. One that comes later still is polled for (the rest of a byte or two).
        int64_t left = sent_until_ns_ - os::monotonic_ns() + character_ns_ * PACE_MARGIN_BITS / 10;
        sent_until_ns_ = 0;
        if (left > 0) {
            os::do_line_wait_work();
            rx_head_ = rx_tail_ = 0;
            uint32_t before = os::clock().ticks();
            if (pace(want, left)) return true;
            if (fault_ != LineFault::none) return false;
            found_empty_ = true;  // that read found nothing: the poll below waits for the answer
            // A tick boundary passed in that silence: it is the one this wait counts for (the
            // sleep, however long the answer awaited, spends no more of the budget than a poll).
            if (os::clock().ticks() != before) return false;
        }
    }
    // Right after a look that found nothing (the usual wait for a reply) the poll alone tells.
    bool just_empty = found_empty_ && rx_head_ == rx_tail_;
    found_empty_ = false;
    if (!just_empty && fill()) return true;
    if (fault_ != LineFault::none) return false;
    // The frame is out and its reply not yet in: what waits for the line is done now.
    os::do_line_wait_work();
    os::Clock& clock = os::clock();
    uint32_t start = clock.ticks();
    for (;;) {
        // The keyboard is watched in the same wait: a key ends it at once.
        int input = os::line_wait_input();
        pollfd p[2] = {{fd_, POLLIN, 0}, {input, POLLIN, 0}};
        int r = poll(p, input >= 0 ? 2 : 1, clock.ms_to_next_tick());
        if (r < 0 && errno == EINTR) continue;
        if (input >= 0 && r >= 0) os::line_input_found(p[1].revents != 0);
        if (r > 0 && p[0].revents != 0) {
            // The poll says bytes are there: they are read now, whatever an earlier read made of
            // the line's pace (a byte within two characters of the last is no hang-up).
            found_empty_ = false;
            bytes_at_ns_ = -1;
            if (fill()) {
                // A line that hands over less than a frame's rest as it wakes the wait brings its
                // bytes at its pace: from now on the answer to a frame is slept for.
                if (character_ns_ > 0 && rx_tail_ - rx_head_ + PACE_MIN_BYTES <= want) paced_ = true;
                pace(want);
                return true;
            }
            if (fault_ != LineFault::none) return false;
            // Readable without data: the other end hung up or the descriptor failed. Nothing will
            // come; sleep out the tick rather than spin on the descriptor.
            clock.wait_ticks(1);
            return false;
        }
        if (r > 0) return false;  // a key: whoever waits looks at it now
        if (r < 0) {
            clock.wait_ticks(1);
            return false;
        }
        // The poll is a look that found nothing: the next look can wait for the line at once.
        found_empty_ = true;
        if (character_ns_ > 0) emptied_at_ns_ = os::monotonic_ns();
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
    emptied_at_ns_ = bytes_at_ns_ = -1;
    sent_until_ns_ = 0;
}

}  // namespace serial
