#pragma once
// The operations of the protocol engine: read or write a group's items, make a settings group
// the active one, ask a group's state, read or clear information records, send a command.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/frames.h"
#include "protocol/request.h"

struct GroupRecord;

// Results left in ProtocolRequest::result. 1 to 255 are also the relay's own status bytes (its
// refusals); the local codes share their numbers and are not told apart.
constexpr uint16_t RESULT_OK = 0;
constexpr uint16_t RESULT_BAD_OPERATION = 1;    // operation letter outside 'A', 'I', 'O'; record
                                                // kind that cannot be cleared; no record given
constexpr uint16_t RESULT_BAD_SUBCODE = 3;      // subcode the operation does not have
constexpr uint16_t RESULT_READ_ONLY = 4;        // write to a read-only group
constexpr uint16_t RESULT_MASK_MISMATCH = 6;    // the relay confirmed another mask, or stopped
                                                // asking for frames before the payload was sent
constexpr uint16_t RESULT_COMMAND_REFUSED = 7;  // a confirmed command answered with a status
constexpr uint16_t RESULT_BAD_VALUE = 9;        // a value (or command payload) has no relay form:
                                                // the write is refused and nothing is sent
constexpr uint16_t RESULT_LINK = 100;           // plus link_error: the exchange failed on the link
constexpr uint16_t RESULT_STOPPED = 256;        // the engine's observer asked to stop: the operation
                                                // ended at a frame boundary, or gave up waiting for
                                                // a silent relay; no frame went out half-sent
constexpr uint16_t RESULT_INCOMPLETE = 257;     // a group read whose reply left out items asked for:
                                                // the items it carried are in the storage, the others
                                                // kept their values (items_left_out names them)

// Reply frames in a row that carry no payload before a read ends as LINK_OVERFLOW: such a relay
// would never fill the reply buffer. Frames that carry payload are bounded by the buffer alone.
constexpr size_t MAX_EMPTY_REPLY_FRAMES = 255;

// Runs `request` on the line of `engine` and leaves its outcome in `result`. The engine's
// observer, when there is one, is told every frame answered and every tick the line waits; once
// it asks to stop, no further frame goes out (RESULT_STOPPED). Returns the outcome
// of the last transaction (1 or 0); the request succeeded only when it returns 1 and `result` is
// 0. Every failure leaves the catalogue's storage as it was.
int run_request(LineEngine& engine, ProtocolRequest& request);

// The items a group read asked for (`asked`, the mask sent) that the relay's reply (`replied`,
// the mask it answered with) left out, in item order.
std::vector<size_t> items_left_out(const GroupRecord& group, const uint8_t* asked, const uint8_t* replied);
