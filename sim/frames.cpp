/*
 * Builds frames for the line and cuts received bytes back into frames. FrameReader gathers bytes
 * in `pending_` through feed; next takes one event off the front per call, so it is to be called
 * until it returns nothing. Only then does drop_partial give up just the unfinished rest, since it
 * empties the whole buffer.
 */
#include "frames.h"

#include <algorithm>
#include <cstdio>

namespace sim {

std::uint8_t xor_check(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < count; ++i) x ^= bytes[i];
    return x;
}

Bytes encode_frame(const Frame& frame) {
    std::size_t length = std::min<std::size_t>(frame.data.size(), 255);
    Bytes out{START_BYTE,     frame.family,    frame.unit,    frame.kind,
              frame.sequence, frame.operation, frame.subcode, std::uint8_t(length)};
    // Covers the eight bytes so far, start byte included. The data has its own check, which is 0
    // when there is no data.
    out.push_back(xor_check(out.data(), out.size()));
    out.insert(out.end(), frame.data.begin(), frame.data.begin() + std::ptrdiff_t(length));
    out.push_back(xor_check(frame.data.data(), length));
    return out;
}

std::string hex_text(const Bytes& bytes) {
    std::string text;
    char buf[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        text += buf;
    }
    return text;
}

void FrameReader::feed(const std::uint8_t* bytes, std::size_t count) {
    pending_.insert(pending_.end(), bytes, bytes + count);
}

// Looks only at the first byte, so it relies on next having removed leading noise.
bool FrameReader::partial() const { return !pending_.empty() && pending_[0] == START_BYTE; }

std::optional<FrameReader::Event> FrameReader::next() {
    // Noise between frames is not a frame; it is thrown away without a word.
    auto start = std::find(pending_.begin(), pending_.end(), START_BYTE);
    pending_.erase(pending_.begin(), start);
    if (pending_.size() < HEADER_SIZE) return std::nullopt;

    // XOR over bytes and their own check gives 0 when they agree.
    if (xor_check(pending_.data(), HEADER_SIZE) != 0) {
        Event e{Event::DAMAGED, {}, Bytes(pending_.begin(), pending_.begin() + HEADER_SIZE), "header-check"};
        // Only the start byte goes, though the event reports all nine, so the next call searches
        // the other eight again.
        pending_.erase(pending_.begin());
        return e;
    }
    std::size_t length = pending_[7];
    // A length byte of 3 makes 9 + 3 + 1 = 13 bytes; until they are there, everything stays
    // pending.
    std::size_t total = HEADER_SIZE + length + 1;
    if (pending_.size() < total) return std::nullopt;

    Bytes raw(pending_.begin(), pending_.begin() + std::ptrdiff_t(total));
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(total));
    if (xor_check(raw.data() + HEADER_SIZE, length + 1) != 0)
        return Event{Event::DAMAGED, {}, std::move(raw), "data-check"};

    Frame f;
    f.family = raw[1];
    f.unit = raw[2];
    f.kind = raw[3];
    f.sequence = raw[4];
    f.operation = raw[5];
    f.subcode = raw[6];
    f.data.assign(raw.begin() + HEADER_SIZE, raw.begin() + std::ptrdiff_t(HEADER_SIZE + length));
    // Moved last, because the fields and data above are read from it.
    f.raw = std::move(raw);
    return Event{Event::FRAME, std::move(f), {}, {}};
}

std::optional<FrameReader::Event> FrameReader::drop_partial() {
    if (!partial()) return std::nullopt;
    Event e{Event::DAMAGED, {}, pending_, "incomplete"};
    pending_.clear();
    return e;
}

}  // namespace sim
