#pragma once
// A scripted port for tests and fuzzing: bytes arrive by the script, at the tick the script
// says, and every frame sent can be answered by a responder. Time is the run's clock (a test
// installs an os::ManualClock): waiting for a byte that is not due moves the clock on one tick,
// so a time-out is reached without sleeping.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "link/port.h"

namespace serial {

class ScriptPort : public Port {
public:
    // Bytes that arrive `after` ticks from now, `chunk` bytes per tick (0: all at once).
    void arrive(const std::vector<uint8_t>& bytes, unsigned after = 0, size_t chunk = 0);
    // A reply to the next frame sent: it arrives when the frame has gone out, `chunk` bytes
    // per tick (0: all at once). Replies are used in order, one per flush of a frame.
    void reply(const std::vector<uint8_t>& bytes, size_t chunk = 0);
    // Called with the bytes of each frame sent (everything queued since the last flush); it may
    // call arrive(). Replaces the queue of replies when set.
    std::function<void(ScriptPort&, const std::vector<uint8_t>&)> responder;
    // Bytes handed out when nothing else is due (endless noise); returns false for none.
    std::function<bool(uint8_t&)> noise;

    // Everything sent, and each flushed frame on its own.
    std::vector<uint8_t> sent;
    std::vector<std::vector<uint8_t>> frames;
    size_t discards = 0;

    void discard() override;
    void put_byte(uint8_t b) override;
    void flush() override;
    bool byte_waiting() override;
    int take_byte() override;
    bool wait_byte_until_tick() override;
    void wait_ticks(unsigned n) override;

private:
    struct Arrival {
        uint32_t tick;
        uint8_t byte;
    };
    void release();

    std::deque<Arrival> due_;      // in tick order
    std::deque<uint8_t> waiting_;  // arrived, not yet taken
    std::deque<std::pair<std::vector<uint8_t>, size_t>> replies_;
    std::vector<uint8_t> pending_;  // queued since the last flush
};

}  // namespace serial
