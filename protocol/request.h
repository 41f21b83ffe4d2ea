#pragma once
// One operation handed to the protocol engine.
#include <cstdint>
#include <functional>
#include <variant>

struct GroupRecord;
struct InfoRecord;
struct CommandRecord;

// Called during multi-frame exchanges with the operation, the subcode and the sequence number
// of the last reply frame.
using ProgressFunction = std::function<void(char operation, char subcode, uint8_t sequence)>;

// The catalogue record an operation works on: a group for 'A', an information record kind for
// 'I', a command for 'O'. A request whose record does not fit its operation is refused.
using RequestRecord = std::variant<std::monostate, GroupRecord*, InfoRecord*, CommandRecord*>;

struct ProtocolRequest {
    uint16_t unit = 0;    // relay number; header byte 2
    uint16_t family = 0;  // DEVICE_FAMILY, or 0 for a broadcast; header byte 1
    char operation = 0;   // 'A' groups, 'I' information records, 'O' commands
    char subcode = 0;     // for 'O' the command's code
    RequestRecord record;
    ProgressFunction progress;
    // The request prefix: byte 0 the record's code, bytes 1 to 127 the item mask. The engine
    // puts the relay's status byte in byte 0 and the relay's mask in the mask bytes.
    uint8_t data[128] = {};
    uint16_t data_length = 0;   // bytes of `data` that open every request frame
    uint16_t record_count = 0;  // information reads: records stored
    uint16_t result = 0;        // see the result codes in protocol/operations.h
};
