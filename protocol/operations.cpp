#include "protocol/operations.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "catalogue/records.h"
#include "link/port.h"
#include "os/ticks.h"

namespace {

// The engine's port as its observer sees it, for the time of one operation: each tick the line
// waits is told, with the ticks of silence left before the exchange gives up (the frame layer
// allows `byte_tries` of them since the last byte or the last frame sent), and a stop asked
// while the relay is silent ends the wait at once.
class WatchedPort : public serial::Port {
public:
    explicit WatchedPort(LineEngine& e) : e_(e), port_(*e.port), last_tick_(os::clock().ticks()) {}
    void discard() override { port_.discard(); }
    void put_byte(uint8_t b) override { port_.put_byte(b); }
    void flush() override {
        port_.flush();
        silent_ = 0;
    }
    bool byte_waiting() override { return port_.byte_waiting(); }
    int take_byte() override {
        int c = port_.take_byte();
        if (c >= 0) silent_ = 0;
        return c;
    }
    bool wait_byte_until_tick() override { return waited(port_.wait_byte_until_tick()); }
    bool wait_frame_bytes(size_t want) override { return waited(port_.wait_frame_bytes(want)); }
    void wait_ticks(unsigned n) override { port_.wait_ticks(n); }
    serial::LineFault fault() const override { return port_.fault(); }

private:
    // After each wait: the observer is told each new tick, and a stop it asks (looked at every
    // tick, and whenever the wait ended without a byte: a key) ends the exchange at once, while
    // the relay is silent or in the middle of its reply; a frame of ours is never cut.
    bool waited(bool byte) {
        if (!byte) ++silent_;
        uint32_t now = os::clock().ticks();
        if (byte && now == last_tick_) return byte;
        if (now != last_tick_) e_.observer->tick(silent_ >= e_.byte_tries ? 0 : int(e_.byte_tries - silent_));
        last_tick_ = now;
        if (e_.observer->stop_asked()) e_.gave_up = true;
        return byte;
    }

    LineEngine& e_;
    serial::Port& port_;
    uint32_t last_tick_;
    unsigned silent_ = 0;
};

// Puts the watched port in the engine's place while an operation runs, when it has an observer.
class Watch {
public:
    explicit Watch(LineEngine& e) : e_(e), real_(e.port) {
        e.gave_up = false;
        if (e.observer && e.port) {
            watched_.emplace(e);
            e.port = &*watched_;
        }
    }
    ~Watch() {
        e_.port = real_;
        e_.gave_up = false;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

private:
    LineEngine& e_;
    serial::Port* real_;
    std::optional<WatchedPort> watched_;
};

void tell_frame(LineEngine& e, const ExchangeStep& step) {
    if (e.observer) e.observer->frame_done(step);
}

// At a frame boundary: true when the observer asked to stop, the request then ending there.
bool stop_here(LineEngine& e, ProtocolRequest& request) {
    if (!e.observer || !e.observer->stop_asked()) return false;
    request.result = RESULT_STOPPED;
    return true;
}

int link_failure(LineEngine& e, ProtocolRequest& request) {
    request.result = uint16_t(RESULT_LINK + e.link_error);
    return 0;
}

int refuse(ProtocolRequest& request, uint16_t result) {
    request.result = result;
    return 0;
}

void report(const LineEngine& e, const ProtocolRequest& request) {
    if (request.progress) request.progress(request.operation, request.subcode, reply_sequence(e));
}

// The reply's first `n` data bytes into the request's data, its mask cut to the record's own
// items. A reply without even a status byte cannot be read.
bool take_prefix(LineEngine& e, ProtocolRequest& request, size_t n, const uint8_t* record_mask) {
    if (reply_length(e) == 0) {
        e.link_error = LINK_BAD_DATA;
        return false;
    }
    for (size_t i = 0; i < n; ++i) request.data[i] = i < reply_length(e) ? reply_data(e)[i] : 0;
    for (size_t i = 1; i < n; ++i) request.data[i] &= record_mask[i - 1];
    return true;
}

// The reply's data after its prefix onto the end of the reply buffer. A relay that sends more
// than the buffer holds ends the operation (LINK_OVERFLOW) rather than overrun it.
bool append_reply(LineEngine& e, size_t prefix) {
    size_t length = reply_length(e);
    if (length <= prefix) return true;
    size_t n = length - prefix;
    if (e.received_bytes + n > REPLY_BUFFER) {
        e.link_error = LINK_OVERFLOW;
        return false;
    }
    std::memcpy(e.reply_buffer + e.received_bytes, reply_data(e) + prefix, n);
    e.received_bytes += uint32_t(n);
    return true;
}

// Frames of a read: replies until the relay sends its last frame, refuses or the link fails.
// `take_first` takes a reply's prefix into the request when it should; false when it cannot.
// `step` counts the frames for the observer. A stop asked between frames ends the read there
// (RESULT_STOPPED), with nothing unpacked.
template <typename TakeFirst>
int read_frames(LineEngine& e, ProtocolRequest& request, size_t prefix, ExchangeStep& step, TakeFirst take_first) {
    int ok;
    // The reply buffer bounds a read whose frames carry payload; frames that carry none would
    // never fill it, so a run of them is bounded on its own. Small frames are fine however many.
    size_t empty_in_a_row = 0;
    tell_frame(e, step);
    for (;;) {
        ok = transact(e);
        if (ok) {
            uint32_t before = e.received_bytes;
            if (!take_first()) {
                ok = 0;
            } else if (request.data[0] != 0) {
                request.result = request.data[0];
            } else if (!append_reply(e, prefix)) {
                ok = 0;
            } else if (reply_kind(e) != FRAME_LAST) {
                empty_in_a_row = e.received_bytes == before ? empty_in_a_row + 1 : 0;
                if (empty_in_a_row >= MAX_EMPTY_REPLY_FRAMES) {
                    e.link_error = LINK_OVERFLOW;
                    return 0;
                }
                continue_frame(e);
            }
            ++step.frames;
            step.bytes = e.received_bytes;
            tell_frame(e, step);
        }
        report(e, request);
        if (ok && reply_kind(e) != FRAME_LAST && request.result == 0 && e.link_error == 0 && stop_here(e, request))
            break;
        if (!ok || reply_kind(e) == FRAME_LAST || request.result != 0 || e.link_error != 0) break;
    }
    return ok;
}

bool same_mask(const uint8_t* a, const uint8_t* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The reply buffer into the group's storage. Checked whole before anything is written, so a
// reply shorter than its mask says leaves the storage as it was.
bool unpack_group(LineEngine& e, const GroupRecord& group, const uint8_t* mask, size_t mask_bytes) {
    if (!group.convert_on_read && same_mask(mask, group.mask, mask_bytes)) {
        if (e.received_bytes < group.size) return false;
        std::memcpy(group.storage, e.reply_buffer, group.size);
        return true;
    }
    size_t needed = 0;
    for (size_t i = 0; i < group.item_count; ++i)
        if (mask_has(mask, i)) needed += group.items[i].wire_size;
    if (needed > e.received_bytes) return false;
    uint16_t offset = 0;
    for (size_t i = 0; i < group.item_count; ++i) {
        if (!mask_has(mask, i)) continue;  // absent items take no room and keep their values
        const ItemDescriptor& item = group.items[i];
        uint16_t start = offset;
        if (group.convert_on_read && item.from_wire)
            item.from_wire(&item, e.reply_buffer + offset, &offset);
        else
            std::memcpy(item.value, e.reply_buffer + offset, item.wire_size);
        offset = uint16_t(start + item.wire_size);
    }
    return true;
}

int read_group_items(LineEngine& e, ProtocolRequest& request, GroupRecord& group) {
    if (!data_frame(e, request, FRAME_LAST, 0)) return link_failure(e, request);
    bool first_taken = false;
    size_t prefix = request.data_length;
    uint8_t asked[MASK_BYTES] = {};
    std::memcpy(asked, request.data + 1, prefix - 1);
    ExchangeStep step;
    for (size_t i = 0; i < group.item_count; ++i)
        if (mask_has(request.data + 1, i)) step.bytes_total += group.items[i].wire_size;
    int ok = read_frames(e, request, prefix, step, [&] {
        uint8_t sequence = reply_sequence(e);
        if (sequence == 1 || (sequence == 2 && !first_taken)) {
            first_taken = true;
            return take_prefix(e, request, prefix, group.mask);
        }
        return true;
    });
    if (e.link_error != 0) return link_failure(e, request);
    if (request.result != 0) return ok;
    if (!unpack_group(e, group, request.data + 1, prefix - 1)) {
        e.link_error = LINK_BAD_DATA;
        return link_failure(e, request);
    }
    // The items it carried are taken; a reply that left out some asked for is no complete read.
    if (!items_left_out(group, asked, request.data + 1).empty()) request.result = RESULT_INCOMPLETE;
    return ok;
}

int write_group_items(LineEngine& e, ProtocolRequest& request, GroupRecord& group) {
    if (group.read_only == 1) return refuse(request, RESULT_READ_ONLY);
    size_t mask_bytes = request.data_length - 1;
    const uint8_t* mask = request.data + 1;
    size_t n = 0;
    if (!group.convert_on_write && same_mask(mask, group.mask, mask_bytes)) {
        if (group.size > PAYLOAD_BUFFER) {
            e.link_error = LINK_OVERFLOW;
            return link_failure(e, request);
        }
        std::memcpy(e.payload_buffer, group.storage, group.size);
        n = group.size;
    } else {
        for (size_t i = 0; i < group.item_count; ++i) {
            if (!mask_has(mask, i)) continue;
            const ItemDescriptor& item = group.items[i];
            if (n + std::max<size_t>(item.wire_size, 2) > PAYLOAD_BUFFER) {
                e.link_error = LINK_OVERFLOW;
                return link_failure(e, request);
            }
            if (group.convert_on_write && item.to_wire) {
                uint16_t offset = uint16_t(n);
                if (!item.to_wire(&item, e.payload_buffer + n, &offset)) return refuse(request, RESULT_BAD_VALUE);
            } else {
                std::memcpy(e.payload_buffer + n, item.value, item.wire_size);
            }
            n += item.wire_size;
        }
    }
    e.chunk_length = uint16_t(n);
    e.payload_offset = 0;
    if (group.max_chunk == 0 && n > 0) {
        e.link_error = LINK_OVERFLOW;
        return link_failure(e, request);
    }

    ExchangeStep step;
    step.sending = true;
    step.bytes_total = uint32_t(n);
    step.frames_total = uint16_t(
        n > group.max_chunk ? 1 + (n - std::min<size_t>(group.first_chunk, n) + group.max_chunk - 1) / group.max_chunk
                            : 1);
    auto tell_sent = [&] {
        ++step.frames;
        step.bytes = e.payload_offset;
        tell_frame(e, step);
    };
    tell_frame(e, step);
    size_t to_go;
    int built;
    if (n > group.max_chunk) {
        size_t first = std::min<size_t>(group.first_chunk, n);
        built = data_frame(e, request, FRAME_FIRST, uint16_t(first));
        to_go = n - first;
    } else {
        built = data_frame(e, request, FRAME_LAST, uint16_t(n));
        to_go = 0;
    }
    if (!built) return link_failure(e, request);
    int ok = transact(e);
    while (ok && reply_kind(e) == FRAME_CONTINUE && to_go > 0 && reply_status(e) == 0 && e.link_error == 0) {
        report(e, request);
        tell_sent();
        // The frames sent so far stand; the rest of the payload stays here.
        if (stop_here(e, request)) return 1;
        if (to_go <= group.max_chunk) {
            built = data_frame(e, request, FRAME_LAST, uint16_t(to_go));
            to_go = 0;
        } else {
            built = data_frame(e, request, FRAME_NEXT, group.max_chunk);
            to_go -= group.max_chunk;
        }
        if (!built) return link_failure(e, request);
        ok = transact(e);
    }

    if (e.link_error != 0 || !ok) return link_failure(e, request);
    tell_sent();
    if (reply_asks_confirm(e)) {
        confirm_frame(e);
        if (!transact(e)) return link_failure(e, request);
        request.data[0] = reply_status(e);
        request.result = reply_status(e);
        return 1;
    }
    if (reply_length(e) > request.data_length) {
        request.result = reply_status(e);
    } else if (reply_length(e) < request.data_length) {
        // Too short to carry the mask back: a refusal still says why, anything else is unconfirmed.
        request.result = reply_status(e) != 0 ? reply_status(e) : RESULT_MASK_MISMATCH;
    } else if (!same_mask(reply_data(e) + 1, mask, mask_bytes)) {
        request.result = RESULT_MASK_MISMATCH;
    } else {
        request.result = reply_status(e);
    }
    // A relay that stops asking for frames before the payload is all sent has not taken it.
    if (request.result == 0 && to_go > 0) request.result = RESULT_MASK_MISMATCH;
    return 1;
}

// One frame with the code alone, the confirmation echo when the relay asks for it, and the
// reply's first byte into the request; the status does not make a failure.
int code_only_exchange(LineEngine& e, ProtocolRequest& request) {
    if (!data_frame(e, request, FRAME_LAST, 0)) return link_failure(e, request);
    int ok = transact(e);
    if (ok && reply_asks_confirm(e)) {
        confirm_frame(e);
        ok = transact(e);
    }
    if (!ok) return link_failure(e, request);
    request.data[0] = reply_status(e);
    return 1;
}

int query_group_state(LineEngine& e, ProtocolRequest& request, GroupRecord& group) {
    if (!data_frame(e, request, FRAME_LAST, 0)) return link_failure(e, request);
    ExchangeStep step;
    int ok = read_frames(e, request, 1, step, [&] {
        if (sent_sequence(e) == 1) request.data[0] = reply_status(e);
        return true;
    });
    if (!ok || e.link_error != 0) return link_failure(e, request);
    if (request.result != 0) return ok;
    // The state letter is the second payload byte; a reply without it says nothing.
    if (e.received_bytes < 2) {
        e.link_error = LINK_BAD_DATA;
        return link_failure(e, request);
    }
    group.state = e.reply_buffer[1];
    return ok;
}

// The reply buffer into the record kind's storage, at most max_records records; a partial
// record at the end is not stored.
void store_records(LineEngine& e, ProtocolRequest& request, const InfoRecord& record, const uint8_t* mask,
                   size_t mask_bytes) {
    if (record.record_size == 0 || record.max_records == 0) return;
    if (!record.convert_on_read && same_mask(mask, record.mask, mask_bytes)) {
        size_t count = std::min<size_t>(e.received_bytes / record.record_size, record.max_records);
        std::memcpy(record.storage, e.reply_buffer, count * record.record_size);
        request.record_count = uint16_t(count);
        return;
    }
    size_t stride = 0, needed = 0;
    for (size_t i = 0; i < record.item_count; ++i) {
        stride += record.items[i].wire_size;
        if (mask_has(mask, i)) needed += record.items[i].wire_size;
    }
    if (stride > record.record_size) return;  // items that overrun their record: nothing stored
    uint8_t* destination = record.storage;
    uint32_t offset = 0;
    while (offset < e.received_bytes && request.record_count < record.max_records) {
        if (e.received_bytes - offset < needed) break;
        for (size_t i = 0; i < record.item_count; ++i) {
            const InfoItemDescriptor& item = record.items[i];
            if (mask_has(mask, i)) {
                if (record.convert_on_read && item.from_wire) {
                    uint16_t running = uint16_t(offset);
                    item.from_wire(&item, e.reply_buffer + offset, destination, &running);
                } else {
                    std::memcpy(destination, e.reply_buffer + offset, item.wire_size);
                }
                offset += item.wire_size;
            }
            destination += item.wire_size;
        }
        ++request.record_count;
        if (needed == 0 && stride == 0) break;
    }
}

int read_info_records(LineEngine& e, ProtocolRequest& request, InfoRecord& record) {
    if (!data_frame(e, request, FRAME_LAST, 0)) return link_failure(e, request);
    size_t prefix = mask_length(record.item_count) + 1;
    ExchangeStep step;
    int ok = read_frames(e, request, prefix, step, [&] {
        if (sent_sequence(e) == 1) return take_prefix(e, request, prefix, record.mask);
        return true;
    });
    if (e.link_error != 0) return link_failure(e, request);
    if (request.result != 0) return ok;
    store_records(e, request, record, request.data + 1, prefix - 1);
    return ok;
}

int send_command_frame(LineEngine& e, ProtocolRequest& request, CommandRecord& command) {
    e.reply_expected = !(command.code == 'S' || command.code == 'Z');
    uint16_t length = 0;
    if (command.has_builder == 1) {
        if (!command.payload_builder || !command.payload_builder(command.payload, e.payload_buffer, &length))
            return refuse(request, RESULT_BAD_VALUE);
    } else if (command.payload_length > 0) {
        if (command.payload_length > PAYLOAD_BUFFER || !command.payload) {
            e.link_error = LINK_OVERFLOW;
            return link_failure(e, request);
        }
        std::memcpy(e.payload_buffer, command.payload, command.payload_length);
        length = command.payload_length;
    }
    e.chunk_length = length;
    if (!data_frame(e, request, FRAME_LAST, length)) return link_failure(e, request);
    int ok = transact(e);
    if (ok && e.reply_expected && command.confirm == 1) {
        if (reply_asks_confirm(e)) {
            confirm_frame(e);
            ok = transact(e);
        }
        if (ok) {
            request.data[0] = reply_status(e);
            if (reply_status(e) != 0) request.result = RESULT_COMMAND_REFUSED;
        }
    }
    if (!ok) return link_failure(e, request);
    return 1;
}

int run_operation(LineEngine& e, ProtocolRequest& request);

}  // namespace

int run_request(LineEngine& e, ProtocolRequest& request) {
    Watch watch(e);
    settle_line(e);
    int ok = run_operation(e, request);
    // An exchange that ended on the line's account may leave bytes behind it for the next one.
    if (request.result > RESULT_LINK) e.unsettled = true;
    // A wait the observer gave up ends as a stop, not as the relay's silence.
    if (e.gave_up && request.result > RESULT_LINK && request.result != RESULT_STOPPED) request.result = RESULT_STOPPED;
    return ok;
}

namespace {

int run_operation(LineEngine& e, ProtocolRequest& request) {
    e.received_bytes = 0;
    e.payload_offset = 0;
    e.chunk_length = 0;
    e.link_error = 0;

    char op = request.operation;
    char sub = request.subcode;
    if (op != 'A' && op != 'I' && op != 'O') return refuse(request, RESULT_BAD_OPERATION);
    // The record must be the one its operation works on, and be there.
    GroupRecord* const* group_record = std::get_if<GroupRecord*>(&request.record);
    InfoRecord* const* info_record = std::get_if<InfoRecord*>(&request.record);
    CommandRecord* const* command_record = std::get_if<CommandRecord*>(&request.record);
    if ((op == 'A' && !(group_record && *group_record)) || (op == 'I' && !(info_record && *info_record)) ||
        (op == 'O' && !(command_record && *command_record)))
        return refuse(request, RESULT_BAD_OPERATION);

    if (op == 'A') {
        auto& group = **group_record;
        request.result = 0;
        request.data_length = uint16_t(mask_length(group.item_count) + 1);
        if (sub != 'L' && sub != 'E' && sub != 'A' && sub != 'I') return refuse(request, RESULT_BAD_SUBCODE);
        if (sub == 'A' || sub == 'I') request.data_length = 1;
    } else if (op == 'I') {
        auto& record = **info_record;
        request.result = 0;
        request.record_count = 0;
        if (request.data_length == 0) request.data_length = uint16_t(mask_length(record.item_count) + 1);
        if (sub != 'L' && sub != 'R') return refuse(request, RESULT_BAD_SUBCODE);
        if (sub == 'R') request.data_length = 1;
    } else {
        request.result = 0;
        request.record_count = 0;
        request.data_length = 0;
    }
    // A prefix longer than the request data (a record of more than 1016 items) cannot be sent.
    if (request.data_length > sizeof request.data) {
        e.link_error = LINK_OVERFLOW;
        return link_failure(e, request);
    }

    prepare_header(e, request);
    e.retry_limit = 1;
    e.byte_tries = BYTE_TRIES;
    e.reply_expected = true;

    if (op == 'A') {
        auto& group = **group_record;
        switch (sub) {
        case 'L': return read_group_items(e, request, group);
        case 'E': return write_group_items(e, request, group);
        case 'A': return code_only_exchange(e, request);
        default: return query_group_state(e, request, group);
        }
    }
    if (op == 'I') {
        auto& record = **info_record;
        if (sub == 'L') return read_info_records(e, request, record);
        if (record.resettable == 0) return refuse(request, RESULT_BAD_OPERATION);
        return code_only_exchange(e, request);
    }
    return send_command_frame(e, request, **command_record);
}

}  // namespace

std::vector<size_t> items_left_out(const GroupRecord& group, const uint8_t* asked, const uint8_t* replied) {
    std::vector<size_t> out;
    for (size_t i = 0; i < group.item_count && i / 8 < MASK_BYTES; ++i)
        if (mask_has(asked, i) && !mask_has(replied, i)) out.push_back(i);
    return out;
}
