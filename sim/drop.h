#pragma once
// The relays on one multi-drop line: every frame on the line reaches each of them, and each
// answers only what is addressed to it (broadcasts reach all and are answered by none). The line
// and the log are shared; each relay keeps its own state, faults and exchange in progress.
#include <memory>
#include <vector>

#include "frames.h"
#include "line.h"
#include "server.h"

namespace sim {

class Drop {
public:
    Drop(Line& line, FrameLog& log) : line_(line), log_(log) {}
    // The relays, in the order they are given; each server's options name its relay number.
    void add(std::unique_ptr<Server> server) { servers_.push_back(std::move(server)); }

    // A frame received: logged once (RX), then handed to every relay. False when the line is
    // gone or the simulator is told to stop.
    bool on_frame(const Frame& frame);
    // A damaged frame: logged once (BAD) and ignored by every relay.
    bool on_damaged(const FrameReader::Event& event);

private:
    // A frame that arrives while the line is cut is lost: logged DOWN, seen by no relay.
    bool line_down(const Bytes& raw);

    Line& line_;
    FrameLog& log_;
    std::vector<std::unique_ptr<Server>> servers_;
};

}  // namespace sim
