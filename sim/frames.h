#pragma once
// Frames as the relay sees them on the line: a 9-byte header (start byte, family, unit, kind,
// sequence, operation, subcode, length, header check), the data and the data check.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t START_BYTE = 0x01;
constexpr std::uint8_t FAMILY = 14;
constexpr std::uint8_t FRAME_FIRST = 0;
constexpr std::uint8_t FRAME_NEXT = 1;
constexpr std::uint8_t FRAME_CONTINUE = 2;
constexpr std::uint8_t FRAME_LAST = 3;
constexpr std::uint8_t FLAG_CONFIRM = 0x08;
constexpr std::uint8_t FLAG_REPEAT = 0x10;
constexpr std::size_t HEADER_SIZE = 9;

std::uint8_t xor_check(const std::uint8_t* bytes, std::size_t count);

struct Frame {
    std::uint8_t family = 0;
    std::uint8_t unit = 0;
    std::uint8_t kind = 0;
    std::uint8_t sequence = 0;
    std::uint8_t operation = 0;
    std::uint8_t subcode = 0;
    Bytes data;  // at most 255 bytes
    Bytes raw;   // the frame exactly as it came off the line (received frames only)

    std::uint8_t frame_kind() const { return kind & 0x03; }
};

// The whole frame with both checks; data longer than 255 bytes is cut (the length is one byte).
Bytes encode_frame(const Frame& frame);

// Blank-separated upper-case hex, as the log shows bytes.
std::string hex_text(const Bytes& bytes);

// Cuts frames out of the received byte stream. Bytes before a start byte are skipped; a header
// whose check fails costs only its start byte (the real frame may begin inside it); a frame whose
// data check fails is dropped whole, since its header, and so its length, was sound.
class FrameReader {
public:
    struct Event {
        enum Kind { FRAME, DAMAGED } kind;
        Frame frame;         // FRAME
        Bytes bytes;         // DAMAGED: the bytes thrown away
        std::string reason;  // DAMAGED
    };

    void feed(const std::uint8_t* bytes, std::size_t count);
    // The next complete frame or damaged run, if the bytes fed so far hold one.
    std::optional<Event> next();
    // True while a frame has begun but is not complete.
    bool partial() const;
    // Gives up a frame that stopped arriving half-way.
    std::optional<Event> drop_partial();

private:
    Bytes pending_;
};

}  // namespace sim
