#pragma once
// The operations of the protocol engine: read or write a group's items, make a settings group
// the active one, ask a group's state, read or clear information records, send a command.
#include <cstddef>
#include <cstdint>

#include "protocol/frames.h"
#include "protocol/request.h"

struct GroupRecord;

// Results left in ProtocolRequest::result. 1 to 255 are also the relay's own status bytes (its
// refusals); the local codes share their numbers and are not told apart.
constexpr uint16_t RESULT_OK = 0;
constexpr uint16_t RESULT_BAD_OPERATION = 1;   // operation letter outside 'A', 'I', 'O'; record
                                               // kind that cannot be cleared; no record given
constexpr uint16_t RESULT_BAD_SUBCODE = 3;     // subcode the operation does not have
constexpr uint16_t RESULT_READ_ONLY = 4;       // write to a read-only group
constexpr uint16_t RESULT_MASK_MISMATCH = 6;   // the relay confirmed another mask, or stopped
                                               // asking for frames before the payload was sent
constexpr uint16_t RESULT_COMMAND_REFUSED = 7; // a confirmed command answered with a status
constexpr uint16_t RESULT_BAD_VALUE = 9;       // a value (or command payload) has no relay form:
                                               // the write is refused and nothing is sent
constexpr uint16_t RESULT_LINK = 100;          // plus link_error: the exchange failed on the link
constexpr uint16_t RESULT_STOPPED = 256;       // the engine's observer asked to stop: the operation
                                               // ended at a frame boundary, or gave up waiting for
                                               // a silent relay; no frame went out half-sent

// Reply frames in a row that carry no payload before a read ends as LINK_OVERFLOW: such a relay
// would never fill the reply buffer. Frames that carry payload are bounded by the buffer alone.
constexpr size_t MAX_EMPTY_REPLY_FRAMES = 255;

// Runs `request` on the line of `engine` and leaves its outcome in `result`. The engine's
// observer, when there is one, is told every frame answered and every tick the line waits; once
// it asks to stop, no further frame goes out (RESULT_STOPPED). Returns the outcome
// of the last transaction (1 or 0); the request succeeded only when it returns 1 and `result` is
// 0. Every failure leaves the catalogue's storage as it was.
int run_request(LineEngine& engine, ProtocolRequest& request);

// Checks that every value a write of `group` would send with `mask` has a relay form, without
// sending anything: RESULT_OK, or RESULT_BAD_VALUE with the 0-based index of the first item
// without one in `bad_item` (when given).
uint16_t check_group_values(const GroupRecord& group, const uint8_t* mask, size_t* bad_item = nullptr);
