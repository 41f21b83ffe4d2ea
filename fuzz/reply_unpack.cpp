// Well-formed reply frames with arbitrary contents into every unpacking path: the groups of the
// catalogue and information records copied whole or item by item. A reply may claim any mask
// and carry any payload length; storage is only written inside its blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "catalogue/records.h"
#include "link/script_port.h"
#include "os/ticks.h"
#include "protocol/frames.h"
#include "protocol/operations.h"

namespace {

std::vector<uint8_t> frame(uint8_t kind, uint8_t sequence, const uint8_t* data, size_t n) {
    std::vector<uint8_t> f = {START_BYTE, 14, 0, kind, sequence, 'A', 'L', uint8_t(n)};
    f.push_back(xor_check(f.data(), 8));
    f.insert(f.end(), data, data + n);
    f.push_back(xor_check(data, n));
    return f;
}

int from_wire_copy(const InfoItemDescriptor* item, const uint8_t* position, uint8_t* destination, uint16_t* offset) {
    std::memcpy(destination, position, item->wire_size);
    *offset = uint16_t(*offset + item->wire_size);
    return 1;
}

alignas(4) uint8_t records[7 * 5];
InfoItemDescriptor info_items[3] = {
    {1, 1, 3, 1, 2, nullptr, nullptr, nullptr},
    {2, 1, 12, 1, 1, nullptr, from_wire_copy, nullptr},
    {3, 1, 2, 1, 4, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    os::ManualClock clock;
    serial::ScriptPort port;
    os::set_clock(&clock);
    static LineEngine engine;  // large: kept out of the fuzzer's stack, reset for each input
    engine = LineEngine{};
    engine.port = &port;

    // Byte 0: the target; byte 1: the data bytes of each frame; the rest is spread over frames.
    uint8_t target = data[0] % 6;
    size_t per_frame = data[1] ? data[1] : 1;
    std::vector<std::vector<uint8_t>> replies;
    size_t at = 2;
    uint8_t sequence = 1;
    do {
        size_t n = std::min(per_frame, size - at);
        bool last = at + n >= size;
        replies.push_back(frame(last ? FRAME_LAST : FRAME_NEXT, sequence++, data + at, n));
        at += n;
    } while (at < size);
    size_t next = 0;
    port.responder = [&](serial::ScriptPort& p, const std::vector<uint8_t>&) {
        if (next < replies.size()) p.arrive(replies[next++]);
    };

    InfoRecord info = {'*', 1, 'E',     1,      uint16_t(target == 5), 0, {0xE0}, 3, info_items, 7, records,
                       5,   1, nullptr, nullptr};
    ProtocolRequest request{};
    request.family = DEVICE_FAMILY;
    request.subcode = 'L';
    if (target < 4) {
        GroupRecord* group = &catalogue().groups[target];
        request.operation = 'A';
        request.record = group;
        request_prefix(*group, request.data);
    } else {
        request.operation = 'I';
        request.record = &info;
        request_prefix(info, request.data);
    }
    run_request(engine, request);

    os::set_clock(nullptr);
    return 0;
}
