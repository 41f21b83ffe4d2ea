#pragma once
// The port operations the frame layer uses, behind one interface: a termios serial device, any
// descriptor a test or fuzzer hands in, or a scripted fake. The frame layer never touches a
// descriptor itself.
#include <cstddef>
#include <cstdint>

namespace serial {

// What is known to be wrong with the line itself, beyond a relay that does not answer. Once set
// it stays: every wait on the line then ends at once.
enum class LineFault {
    none,
    closed,  // the device server ended the connection (the end of the stream, a reset, a failed write)
    telnet,  // a raw device server line that speaks telnet (its first bytes negotiate options)
};

class Port {
public:
    virtual ~Port() = default;
    // Throws away everything pending in the receive and the transmit buffer.
    virtual void discard() = 0;
    // Queues one byte for sending; may wait while the transmit buffer is full.
    virtual void put_byte(uint8_t b) = 0;
    // Sends everything queued. Gives up (dropping what is left) when the line will not take it
    // within the silence budget of one byte: a dead line shows itself as a time-out on the reply.
    virtual void flush() = 0;
    // Whether a received byte is waiting. A port may answer from its last look at the line until
    // it is next waited on (wait_byte_until_tick, wait_ticks): a caller that found nothing waits.
    virtual bool byte_waiting() = 0;
    // Takes one received byte; -1 when none is waiting (as byte_waiting tells).
    virtual int take_byte() = 0;
    // Waits until a byte is waiting (true) or the next clock tick boundary has passed (false).
    // Sends what is queued first. Never busy-waits.
    virtual bool wait_byte_until_tick() = 0;
    // Sends what is queued, then returns after the tick count has changed n times.
    virtual void wait_ticks(unsigned n) = 0;
    // As wait_byte_until_tick, for a caller that needs `want` more bytes (the rest of a frame, or
    // the whole reply it expects): a port that knows the line's pace may wait for them all in one
    // go, so that a frame costs a wake-up or two however long it is. Fewer or more bytes than
    // `want` may come: the caller takes what is there and asks again. True when at least one byte
    // is waiting.
    virtual bool wait_frame_bytes(size_t want) {
        (void)want;
        return wait_byte_until_tick();
    }
    // What is wrong with the line (LineFault::none while it works).
    virtual LineFault fault() const { return LineFault::none; }
};

}  // namespace serial
