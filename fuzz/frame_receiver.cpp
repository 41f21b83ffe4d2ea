// Arbitrary bytes from the line into the frame receiver and a group read: whatever arrives, the
// engine ends within its budgets, never reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "catalogue/records.h"
#include "link/script_port.h"
#include "os/ticks.h"
#include "protocol/frames.h"
#include "protocol/operations.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    os::ManualClock clock;
    serial::ScriptPort port;
    os::set_clock(&clock);
    static LineEngine engine;  // large: kept out of the fuzzer's stack, reset for each input
    engine = LineEngine{};
    engine.port = &port;

    // The first byte picks the group and how the bytes trickle in.
    GroupRecord* group = &catalogue().groups[data[0] % 4];
    size_t chunk = (data[0] >> 2) % 8;
    std::vector<uint8_t> line(data + 1, data + size);

    ProtocolRequest request{};
    request.family = DEVICE_FAMILY;
    request.operation = 'A';
    request.subcode = 'L';
    request.record = group;
    request_prefix(*group, request.data);
    request.data_length = uint16_t(mask_length(group->item_count) + 1);
    prepare_header(engine, request);
    engine.payload_offset = 0;
    data_frame(engine, request, FRAME_LAST, 0);
    engine.retry_limit = uint16_t(1 + data[0] % 3);
    engine.byte_tries = BYTE_TRIES;
    engine.reply_expected = true;
    port.reply(line, chunk);
    transact(engine);

    // The same bytes as the answer to every frame of a read.
    port.responder = [&](serial::ScriptPort& p, const std::vector<uint8_t>&) { p.arrive(line, 0, chunk); };
    run_request(engine, request);

    os::set_clock(nullptr);
    return 0;
}
