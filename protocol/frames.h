#pragma once
// The relay protocol's frames: a 9-byte header, up to 255 data bytes and an XOR data check, and
// the transaction that sends one frame and waits for one valid reply.
//
//   byte 0 START_BYTE, 1 family, 2 unit, 3 kind, 4 sequence, 5 operation, 6 subcode,
//   7 length, 8 XOR of bytes 0-7; then `length` data bytes and their XOR.
#include <cstddef>
#include <cstdint>

#include "protocol/line_engine.h"
#include "protocol/request.h"

constexpr uint8_t START_BYTE = 0x01;

// Byte offsets of the header's fields; the data begin at FRAME_HEADER.
namespace frame_header {
constexpr size_t START = 0, FAMILY = 1, UNIT = 2, KIND = 3, SEQUENCE = 4, OPERATION = 5, SUBCODE = 6;
constexpr size_t LENGTH = 7, CHECK = 8;
}  // namespace frame_header

// Kind byte: bits 0-1 the frame kind, then flags; in a reply bits 4-6 also carry error classes.
constexpr uint8_t FRAME_FIRST = 0;
constexpr uint8_t FRAME_NEXT = 1;
constexpr uint8_t FRAME_CONTINUE = 2;
constexpr uint8_t FRAME_LAST = 3;
constexpr uint8_t FRAME_KIND_BITS = 0x03;
constexpr uint8_t FLAG_CONFIRM = 0x08;
constexpr uint8_t FLAG_REPEAT = 0x10;

// Link errors, left in `link_error` when a frame exchange fails:
//   1  a reply's kind byte has the error class 0x20 in bits 4-6
//   2  error class 0x60
//   3  error class 0x40
//   4  bits 4 and 5 both set (0x30 or 0x70)
//   6  LINK_TIMEOUT: no start byte, a byte of the header or data did not come within the tries,
//      the header check failed, or the line carried only noise or echoes
//   8  LINK_BAD_DATA: the data check failed, or a reply's payload is shorter than its mask says
//   9  LINK_OVERFLOW: the exchange would not fit the engine's frame or buffers; the operation
//      stops before the frame goes out, or when the replies outgrow the reply buffer, or when
//      a relay keeps sending reply frames that carry nothing
//  10  LINK_CLOSED: the device server ended the connection (the end of its stream, a reset, a
//      failed write); noticed at once, every later exchange fails the same way
//  11  LINK_TELNET: a raw device server (tcp:) speaks telnet: it wants rfc2217:
//  12  LINK_NO_PORT: no port is open (it did not open): nothing went on any line
constexpr uint16_t LINK_TIMEOUT = 6;
constexpr uint16_t LINK_BAD_DATA = 8;
constexpr uint16_t LINK_OVERFLOW = 9;
constexpr uint16_t LINK_CLOSED = 10;
constexpr uint16_t LINK_TELNET = 11;
constexpr uint16_t LINK_NO_PORT = 12;

// Bytes thrown away while waiting for a start byte before the line counts as dead: three
// whole frames. Also the number of echoes of the request skipped in one transaction.
constexpr size_t NOISE_FRAMES = 3;
constexpr size_t NOISE_LIMIT = NOISE_FRAMES * FRAME_MAX;

// XOR of `n` bytes.
uint8_t xor_check(const uint8_t* bytes, size_t n);

// The fields of a frame's header, and its data.
inline uint8_t frame_kind(const uint8_t* frame) { return frame[frame_header::KIND]; }
inline uint8_t frame_sequence(const uint8_t* frame) { return frame[frame_header::SEQUENCE]; }
inline uint8_t frame_length(const uint8_t* frame) { return frame[frame_header::LENGTH]; }
inline uint8_t* frame_data(uint8_t* frame) { return frame + FRAME_HEADER; }
inline const uint8_t* frame_data(const uint8_t* frame) { return frame + FRAME_HEADER; }
// The header's check: the XOR of the bytes before it.
inline void seal_header(uint8_t* frame) { frame[frame_header::CHECK] = xor_check(frame, frame_header::CHECK); }

// The reply in `received_frame`: its data length and data, its sequence number, its frame kind
// (bits 0-1 of the kind byte), whether it asks for the confirmation echo, and its status (the
// first data byte; 0 when it carries none).
inline uint8_t reply_length(const LineEngine& e) { return frame_length(e.received_frame); }
inline const uint8_t* reply_data(const LineEngine& e) { return frame_data(e.received_frame); }
inline uint8_t reply_sequence(const LineEngine& e) { return frame_sequence(e.received_frame); }
inline uint8_t reply_kind(const LineEngine& e) { return frame_kind(e.received_frame) & FRAME_KIND_BITS; }
inline bool reply_asks_confirm(const LineEngine& e) { return (frame_kind(e.received_frame) & FLAG_CONFIRM) != 0; }
inline uint8_t reply_status(const LineEngine& e) { return reply_length(e) ? reply_data(e)[0] : 0; }
// The sequence number of the frame last sent.
inline uint8_t sent_sequence(const LineEngine& e) { return frame_sequence(e.transmit_frame); }

// Discards what is pending on the port, then sends the transmit frame.
void send_frame(LineEngine& engine);

// Tick boundaries in a row without a byte that make a quiet line: at least one whole tick (55 ms),
// a few character times even at 300 bit/s.
constexpr unsigned QUIET_TICKS = 2;

// Before a new request: when the engine is `unsettled`, was made within QUIET_TICKS of its first
// request, or bytes are waiting, throws away what the line carries until it has been quiet for
// QUIET_TICKS tick boundaries (traced as NOISE), at most `byte_tries` ticks in all, so that what
// an earlier, interrupted exchange left on the line is not taken for the new request's reply. A
// quiet line with a settled engine costs nothing.
void settle_line(LineEngine& engine);

// Whether the frame in `received_frame` answers the frame sent: the relay addressed (unless the
// request went to unit 0), the operation and subcode sent, and for a read ('L') with no item in
// its mask that the request did not ask for. A frame that does not is a reply left on the line by
// an earlier exchange.
bool answers_request(const LineEngine& engine);

// 1 when a valid frame is in `received_frame`; 0 with `link_error` set otherwise.
int receive_frame(LineEngine& engine);

// Sends the transmit frame; when a reply is expected, 1 with a valid reply in `received_frame`
// or 0 with `link_error` set. Echoes of the request and frames that do not answer it (a reply
// left over from an earlier exchange) are skipped, up to NOISE_FRAMES of each, uncounted; a
// damaged reply is answered with the repeat frame. Without a port nothing is sent
// (LINK_NO_PORT); a line that failed (LINK_CLOSED, LINK_TELNET) ends the wait at once; no reply
// comes either once the engine's stop_requested says the run must end.
int transact(LineEngine& engine);

// Header of a new operation: start byte, family, unit, sequence 0, operation, subcode.
void prepare_header(LineEngine& engine, const ProtocolRequest& request);

// The next data frame of `kind`: the request's prefix then `chunk` payload bytes from the
// payload offset, which grows by `chunk`. 0 (with LINK_OVERFLOW, nothing built) when the
// frame would pass 255 data bytes or the chunk lies outside the payload buffer.
int data_frame(LineEngine& engine, const ProtocolRequest& request, uint8_t kind, uint16_t chunk);

// Asks the relay for its next reply frame, repeating the last request data.
void continue_frame(LineEngine& engine);

// Echoes a reply that carries FLAG_CONFIRM back to the relay, with the first data byte of the
// frame sent before in place of its status byte.
void confirm_frame(LineEngine& engine);
