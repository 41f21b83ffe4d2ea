#pragma once
// One operation handed to the protocol engine.
#include <cstdint>

// Called during multi-frame exchanges with the operation, the subcode and the sequence number
// of the last reply frame; its return value is ignored.
using ProgressFunction = void (*)(char operation, char subcode, uint8_t sequence);

struct ProtocolRequest {
    uint16_t unit;    // relay number; header byte 2
    uint16_t family;  // DEVICE_FAMILY, or 0 for a broadcast; header byte 1
    char operation;   // 'A' groups, 'I' information records, 'O' commands
    char subcode;     // for 'O' the command's code
    void* record;     // GroupRecord, InfoRecord or CommandRecord
    ProgressFunction progress;
    // The request prefix: byte 0 the record's code, bytes 1 to 127 the item mask. The engine
    // puts the relay's status byte in byte 0 and the relay's mask in the mask bytes.
    uint8_t data[128];
    uint16_t data_length;   // bytes of `data` that open every request frame
    uint16_t record_count;  // information reads: records stored
    uint16_t result;        // see the result codes in protocol/operations.h
};
