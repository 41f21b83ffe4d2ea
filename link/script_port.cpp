/*
 * Moves scripted incoming bytes from due_ to waiting_ once release() finds their tick reached, for
 * take_byte() to hand out. Outgoing bytes gather in pending_ until flush() makes them one frame
 * and triggers the responder or the next queued reply. Both wait calls flush first, so an answer
 * is scheduled before the clock moves.
 */
#include "link/script_port.h"

#include <algorithm>

#include "os/ticks.h"

namespace serial {

void ScriptPort::arrive(const std::vector<uint8_t>& bytes, unsigned after, size_t chunk) {
    uint32_t now = os::clock().ticks();
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With now 100, after 2 and chunk 4, bytes 0 to 3 fall due at tick 102 and bytes 4 to 7 at
        // 103.
        uint32_t tick = now + after + uint32_t(chunk ? i / chunk : 0);
        // Keep the arrivals in tick order even when scripts overlap.
        auto at = std::upper_bound(due_.begin(), due_.end(), tick,
                                   [](uint32_t t, const Arrival& a) { return int32_t(t - a.tick) < 0; });
        due_.insert(at, Arrival{tick, bytes[i]});
    }
    release();
}

void ScriptPort::reply(const std::vector<uint8_t>& bytes, size_t chunk) { replies_.emplace_back(bytes, chunk); }

void ScriptPort::release() {
    uint32_t now = os::clock().ticks();
    // The signed difference still orders ticks correctly when the 32-bit counter wraps.
    while (!due_.empty() && int32_t(now - due_.front().tick) >= 0) {
        waiting_.push_back(due_.front().byte);
        due_.pop_front();
    }
}

void ScriptPort::discard() {
    ++discards;
    release();
    waiting_.clear();
    pending_.clear();
}

void ScriptPort::put_byte(uint8_t b) {
    pending_.push_back(b);
    sent.push_back(b);
}

void ScriptPort::flush() {
    if (pending_.empty()) return;
    std::vector<uint8_t> frame;
    // pending_ is emptied before the responder runs, so bytes it puts start a new frame.
    frame.swap(pending_);
    frames.push_back(frame);
    if (responder) {
        responder(*this, frame);
    } else if (!replies_.empty()) {
        auto [bytes, chunk] = replies_.front();
        replies_.pop_front();
        arrive(bytes, 0, chunk);
    }
}

bool ScriptPort::byte_waiting() {
    release();
    if (!waiting_.empty()) return true;
    uint8_t b;
    if (noise && noise(b)) {
        waiting_.push_back(b);
        return true;
    }
    return false;
}

int ScriptPort::take_byte() {
    if (!byte_waiting()) return -1;
    int b = waiting_.front();
    waiting_.pop_front();
    return b;
}

bool ScriptPort::wait_byte_until_tick() {
    flush();
    if (byte_waiting()) return true;
    os::clock().wait_ticks(1);
    // A byte that this tick brings is reported by the next call.
    release();
    return false;
}

void ScriptPort::wait_ticks(unsigned n) {
    flush();
    os::clock().wait_ticks(n);
    release();
}

}  // namespace serial
