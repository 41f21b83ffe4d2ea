/*
 * Passes each received frame to every server on the line, unless one is down, when the frame is
 * only logged; damaged frames are logged and go no further.
 */
#include "drop.h"

namespace sim {

bool Drop::line_down(const Bytes& raw) {
    for (auto& server : servers_)
        if (server->down()) {
            log_.write("DOWN", raw);
            return true;
        }
    return false;
}

bool Drop::on_frame(const Frame& frame) {
    if (!line_.wait_received()) return false;
    if (line_down(frame.raw)) return true;
    log_.write("RX", frame.raw);
    bool going = true;
    // The call precedes `&& going` so that every server gets the frame, even after one returned
    // false.
    for (auto& server : servers_) going = server->on_frame(frame) && going;
    return going;
}

bool Drop::on_damaged(const FrameReader::Event& event) {
    if (!line_.wait_received()) return false;
    if (line_down(event.bytes)) return true;
    log_.write("BAD", event.bytes, event.reason);
    return true;
}

}  // namespace sim
