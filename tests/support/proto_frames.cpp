/*
 * Builds relay frames byte by byte and sets up a protocol engine on a scripted port and manual
 * clock.
 */
#include "support/proto_frames.h"

#include "protocol/frames.h"

namespace testing_support {

Bytes relay_frame(uint8_t kind, uint8_t sequence, char operation, char subcode, const Bytes& data, uint8_t family,
                  uint8_t unit) {
    // The length takes one byte, so data may hold at most 255 bytes.
    Bytes f = {0x01, family, unit, kind, sequence, uint8_t(operation), uint8_t(subcode), uint8_t(data.size())};
    uint8_t x = 0;
    for (uint8_t b : f) x ^= b;
    f.push_back(x);
    // Data 12 34 (hex) gives check 26; empty data still gets a check byte, 0.
    uint8_t d = 0;
    for (uint8_t b : data) {
        f.push_back(b);
        d ^= b;
    }
    f.push_back(d);
    return f;
}

Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

ScriptedLine::ScriptedLine() {
    os::set_clock(&clock);
    engine.port = &port;
    // A line open, and quiet, for a while before the test's first request.
    engine.made_at = clock.ticks() - QUIET_TICKS - 1;
}

// Unhooks the global clock before the member it points to is destroyed.
ScriptedLine::~ScriptedLine() { os::set_clock(nullptr); }

}  // namespace testing_support
