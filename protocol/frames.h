#pragma once
// The relay protocol's frames: a 9-byte header, up to 255 data bytes and an XOR data check, and
// the transaction that sends one frame and waits for one valid reply.
//
//   byte 0 START_BYTE, 1 family, 2 unit, 3 kind, 4 sequence, 5 operation, 6 subcode,
//   7 length, 8 XOR of bytes 0-7; then `length` data bytes and their XOR.
#include <cstddef>
#include <cstdint>

#include "protocol/request.h"

constexpr uint8_t START_BYTE = 0x01;
constexpr size_t FRAME_HEADER = 9;
constexpr size_t FRAME_DATA_MAX = 255;
constexpr size_t FRAME_MAX = FRAME_HEADER + FRAME_DATA_MAX + 1;  // 265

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
//      stops before the frame goes out, or when the replies outgrow the reply buffer or run
//      to more frames than a read may take
constexpr uint16_t LINK_TIMEOUT = 6;
constexpr uint16_t LINK_BAD_DATA = 8;
constexpr uint16_t LINK_OVERFLOW = 9;

// Tick boundaries of silence allowed before each byte of a reply (about 9.9 s).
constexpr uint16_t BYTE_TRIES = 180;
// Bytes thrown away while waiting for a start byte before the line counts as dead: three
// whole frames. Also the number of echoes of the request skipped in one transaction.
constexpr size_t NOISE_FRAMES = 3;
constexpr size_t NOISE_LIMIT = NOISE_FRAMES * FRAME_MAX;

// Room for a write or command payload.
constexpr size_t PAYLOAD_BUFFER = 10000;

// Engine state kept between the frames of one operation.
extern uint8_t transmit_frame[FRAME_MAX];
extern uint16_t transmit_length;
extern uint8_t received_frame[FRAME_MAX];
extern uint16_t link_error;
extern uint16_t byte_tries;
extern uint16_t retry_limit;
extern bool reply_expected;
extern uint8_t payload_buffer[PAYLOAD_BUFFER];
extern uint16_t payload_offset;  // payload bytes already sent
extern uint16_t chunk_length;    // bytes of the payload packed

// XOR of `n` bytes.
uint8_t xor_check(const uint8_t* bytes, size_t n);

// Discards what is pending on the port, then sends the transmit frame.
void send_frame();

// 1 when a valid frame is in `received_frame`; 0 with `link_error` set otherwise.
int receive_frame();

// Sends the transmit frame; when a reply is expected, 1 with a valid reply in `received_frame`
// or 0 with `link_error` set. Echoes of the request are skipped; a damaged reply is answered
// with the repeat frame. Without a port a reply never comes (LINK_TIMEOUT).
int transact();

// Header of a new operation: start byte, family, unit, sequence 0, operation, subcode.
void prepare_header(const ProtocolRequest& request);

// The next data frame of `kind`: the request's prefix then `chunk` payload bytes from the
// payload offset, which grows by `chunk`. 0 (with LINK_OVERFLOW, nothing built) when the
// frame would pass 255 data bytes or the chunk lies outside the payload buffer.
int data_frame(const ProtocolRequest& request, uint8_t kind, uint16_t chunk);

// Asks the relay for its next reply frame, repeating the last request data.
void continue_frame();

// Echoes a reply that carries FLAG_CONFIRM back to the relay, with the first data byte of the
// frame sent before in place of its status byte.
void confirm_frame();
