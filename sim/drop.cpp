#include "drop.h"

namespace sim {

bool Drop::on_frame(const Frame& frame) {
    if (!line_.wait_received()) return false;
    log_.write("RX", frame.raw);
    bool going = true;
    for (auto& server : servers_) going = server->on_frame(frame) && going;
    return going;
}

bool Drop::on_damaged(const FrameReader::Event& event) {
    if (!line_.wait_received()) return false;
    log_.write("BAD", event.bytes, event.reason);
    return true;
}

}  // namespace sim
