#pragma once
// What an exchange on the line tells whoever watches it: each frame done, each tick the line
// waits, and whether to stop at the next frame boundary. The owner of the line hangs one on the
// engine for as long as it watches; the engine knows nothing of how it is shown.
#include <cstdint>

// Where an operation stands after a frame: frames exchanged so far and how many it takes (0 when
// the relay decides), payload bytes moved and how many in all (0 when not known beforehand).
struct ExchangeStep {
    uint16_t frames = 0;
    uint16_t frames_total = 0;
    uint32_t bytes = 0;
    uint32_t bytes_total = 0;
    bool sending = false;  // a write or a command: the program's frames carry the payload
};

class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    // A frame of the operation was answered.
    virtual void frame_done(const ExchangeStep& step) = 0;
    // A clock tick passed while the line waited: `ticks_left` of silence before the exchange
    // gives up, or -1 when the wait is not for an answer (a pause between exchanges).
    virtual void tick(int ticks_left) = 0;
    // True once the user asked to stop; looked at on every frame boundary and every tick. Stays
    // true from then on.
    virtual bool stop_asked() = 0;
};
