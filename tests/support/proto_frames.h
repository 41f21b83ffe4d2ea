#pragma once
// Frames as the relay sends them, and a test bed that puts a scripted port and a manual clock
// in place for the protocol engine.
#include <cstdint>
#include <vector>

#include "link/script_port.h"
#include "os/ticks.h"
#include "protocol/line_engine.h"

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// A whole frame: header with its check, the data and their check.
Bytes relay_frame(uint8_t kind, uint8_t sequence, char operation, char subcode, const Bytes& data, uint8_t family = 14,
                  uint8_t unit = 0);

Bytes concat(const Bytes& a, const Bytes& b);

// A line engine on a ScriptPort, with a ManualClock as the clock for its lifetime.
struct ScriptedLine {
    ScriptedLine();
    ~ScriptedLine();
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;
    serial::ScriptPort port;
    os::ManualClock clock;
    LineEngine engine;  // talks through `port`
};

}  // namespace testing_support
