#pragma once
// The state of one serial line's protocol engine: the port it talks through, the frame being
// sent and the frame received, the link error, the payload going out and the replies coming in.
// Callers hold one engine per line and hand it to every call, so two lines can run side by side
// in one process; `engine = LineEngine{}` (then the port and the trace set again) starts afresh.
#include <cstddef>
#include <cstdint>

#include "link/port.h"
#include "os/ticks.h"
#include "protocol/exchange_observer.h"

class FrameTrace;

constexpr size_t FRAME_HEADER = 9;
constexpr size_t FRAME_DATA_MAX = 255;
constexpr size_t FRAME_MAX = FRAME_HEADER + FRAME_DATA_MAX + 1;  // 265

// Tick boundaries of silence allowed before each byte of a reply (about 9.9 s).
constexpr uint16_t BYTE_TRIES = 180;

// Room for a write or command payload.
constexpr size_t PAYLOAD_BUFFER = 10000;
// Where the reply payloads of all frames of one operation go, without their prefixes.
constexpr size_t REPLY_BUFFER = 12008;

struct LineEngine {
    // The line; nullptr when no port is open (every exchange then fails at once).
    serial::Port* port = nullptr;

    uint8_t transmit_frame[FRAME_MAX] = {};
    uint16_t transmit_length = 0;
    uint8_t received_frame[FRAME_MAX] = {};
    uint16_t link_error = 0;  // see the link errors in protocol/frames.h
    uint16_t byte_tries = BYTE_TRIES;
    uint16_t retry_limit = 1;
    bool reply_expected = true;

    uint8_t payload_buffer[PAYLOAD_BUFFER] = {};
    uint16_t payload_offset = 0;  // payload bytes already sent
    uint16_t chunk_length = 0;    // bytes of the payload packed

    uint8_t reply_buffer[REPLY_BUFFER] = {};
    uint32_t received_bytes = 0;

    // Set by whoever owns the run: true when the run must end (a termination signal). Every
    // wait of the engine looks at it once per tick and gives up the exchange at once.
    bool (*stop_requested)() = nullptr;
    // Who watches the exchanges (a progress window), or nullptr. An operation tells it each frame
    // and each tick it waits, and stops at a frame boundary once it asks; a stop asked while the
    // relay is silent ends the wait at the next tick (`gave_up`, cleared by every operation).
    ExchangeObserver* observer = nullptr;
    bool gave_up = false;
    bool stopping() const { return gave_up || (stop_requested && stop_requested()); }

    // Whether the line may still carry bytes of an earlier exchange (one that failed, was stopped
    // or met a reply that was not its own): the next request first waits for the line to fall
    // quiet (settle_line in protocol/frames.h). An engine made moments before its first request
    // (a program run right after another was interrupted) waits the same way.
    bool unsettled = false;
    bool first_request = true;
    uint32_t made_at = os::clock().ticks();

    // The last request answered and the length of its reply (header, data and check): the same
    // request again (a monitor reading the same group turn after turn) is expected to bring a
    // reply of the same length, and the port may wait for all of it in one go. Only a guess: a
    // reply of another length is read as any other.
    uint8_t answered_frame[FRAME_MAX] = {};
    uint16_t answered_length = 0;
    uint16_t answer_length = 0;

    // Set by the owner to trace every frame and event of the line (protocol/frame_trace.h);
    // nullptr traces nothing. The owner keeps it open as long as the engine runs.
    FrameTrace* trace = nullptr;
};
