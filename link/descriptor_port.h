#pragma once
// A port over a file descriptor (serial device, pseudo-terminal, pipe or socket), with the
// kit's user-space buffers in front of it: 1024 bytes to receive, 512 to transmit.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "link/port.h"
#include "link/telnet.h"

namespace serial {

constexpr size_t RECEIVE_BUFFER = 1024;
constexpr size_t TRANSMIT_BUFFER = 512;

class DescriptorPort : public Port {
public:
    // The descriptor should be non-blocking; it is closed with the port when `owns` is true.
    explicit DescriptorPort(int fd, bool owns = false);
    ~DescriptorPort() override;
    DescriptorPort(const DescriptorPort&) = delete;
    DescriptorPort& operator=(const DescriptorPort&) = delete;

    void discard() override;
    void put_byte(uint8_t b) override;
    void flush() override;
    bool byte_waiting() override;
    int take_byte() override;
    bool wait_byte_until_tick() override;
    void wait_ticks(unsigned n) override;
    // On a line whose pace is known, the rest of a frame is waited for in one sleep of its wire
    // time (a key ends it at once), not byte by byte.
    bool wait_frame_bytes(size_t want) override;
    LineFault fault() const override { return fault_; }

    // The line runs at `speed` bit/s, 10 bits a character (8 data bits, a start and a stop bit);
    // 0: its pace is not known (a raw device server's), bytes are taken as they come.
    void set_line_speed(unsigned speed);
    // The descriptor is a raw device server's connection: a server that opens it with telnet
    // negotiation is named (LineFault::telnet) rather than read as the relay's bytes.
    void watch_for_telnet() { watch_telnet_ = true; }
    // The connection speaks telnet (the COM-PORT option, negotiated already): the line's bytes
    // are read out of its stream and escaped into it.
    void use_telnet(std::unique_ptr<TelnetStream> stream) { telnet_ = std::move(stream); }

    int fd() const { return fd_; }

private:
    // Reads what the descriptor holds into the receive buffer; true when a byte is waiting.
    bool fill();
    // One read into `into` (at most `room` bytes); the line's bytes it brought, telnet taken out.
    // `drained`: the descriptor held no more (a short read, or none). The end of a device server's
    // stream, or its failure, sets the fault.
    size_t read_some(uint8_t* into, size_t room, bool& drained);
    // After a read that brought bytes but not the `want` the caller needs: the wire time of the
    // rest (and `extra_ns` more) is slept (a key ends it), then what came meanwhile is read behind
    // them; a rest of a byte or two is left to the poll. True when bytes are waiting.
    bool pace(size_t want, int64_t extra_ns = 0);
    // The read that emptied the descriptor brought bytes less than two character times ago, on a
    // line of known pace: the rest of their frame is on its way (no look finds it sooner than
    // its wire time).
    bool frame_coming() const;
    // Notes a read's outcome: when it brought bytes, and whether it emptied the descriptor.
    void note_read(size_t got, bool drained);
    // One write of the transmit side (a socket's never raises SIGPIPE).
    long send_some(const uint8_t* bytes, size_t length);
    void end_of_stream();

    int fd_;
    bool owns_;
    bool socket_ = false;  // a connection to a TCP serial device server
    LineFault fault_ = LineFault::none;
    int64_t character_ns_ = 0;  // one character's wire time; 0 when the pace is not known
    // When a look last found the descriptor empty (-1: not since the last bytes came): a discard
    // within one character time after it has nothing to throw away.
    int64_t emptied_at_ns_ = -1;
    // When a read last brought bytes: a frame whose bytes came within a character time or two is
    // still coming, and its rest is slept for at once.
    int64_t bytes_at_ns_ = -1;
    bool drained_ = false;       // the last read emptied the descriptor
    int64_t sent_until_ns_ = 0;  // when the frame last sent is off the wire (0: none awaited)
    // The line brings its bytes at its pace (seen from how they came): the answer to a frame is
    // slept for, its wire time and the shortest answer's, before it is looked for.
    bool paced_ = false;
    size_t wanted_ = RECEIVE_BUFFER;  // the bytes the last wait was for
    bool slack_set_ = false;          // the timer slack of the thread that sleeps for the line is set
    bool watch_telnet_ = false;
    uint8_t first_bytes_[2] = {};
    size_t first_seen_ = 0;
    std::unique_ptr<TelnetStream> telnet_;
    uint8_t rx_[RECEIVE_BUFFER];
    size_t rx_head_ = 0, rx_tail_ = 0;
    // The last look (a read, a discard or a poll) found nothing, and the descriptor has not been
    // waited on since: no second look before the wait, and the wait goes straight to polling.
    bool found_empty_ = false;
    uint8_t tx_[TRANSMIT_BUFFER];
    size_t tx_length_ = 0;
};

}  // namespace serial
