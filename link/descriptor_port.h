#pragma once
// A port over a file descriptor (serial device, pseudo-terminal, pipe or socket), with the
// kit's user-space buffers in front of it: 1024 bytes to receive, 512 to transmit.
#include <cstddef>
#include <cstdint>

#include "link/port.h"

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

    int fd() const { return fd_; }

private:
    // Reads what the descriptor holds into the receive buffer; true when a byte is waiting.
    bool fill();
    // One write of the transmit side (a socket's never raises SIGPIPE).
    long send_some(const uint8_t* bytes, size_t length);

    int fd_;
    bool owns_;
    bool socket_ = false;  // a connection to a TCP serial device server
    uint8_t rx_[RECEIVE_BUFFER];
    size_t rx_head_ = 0, rx_tail_ = 0;
    // The last look (a read, a discard or a poll) found nothing, and the descriptor has not been
    // waited on since: no second look before the wait, and the wait goes straight to polling.
    bool found_empty_ = false;
    uint8_t tx_[TRANSMIT_BUFFER];
    size_t tx_length_ = 0;
};

}  // namespace serial
