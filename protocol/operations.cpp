#include "protocol/operations.h"

#include <algorithm>
#include <cstring>

#include "catalogue/records.h"

uint8_t reply_buffer[REPLY_BUFFER];
uint32_t received_bytes = 0;

namespace {

uint8_t reply_length() { return received_frame[7]; }
const uint8_t* reply_data() { return received_frame + FRAME_HEADER; }
uint8_t reply_status() { return reply_length() ? reply_data()[0] : 0; }
uint8_t reply_kind() { return received_frame[3] & FRAME_KIND_BITS; }
bool reply_asks_confirm() { return (received_frame[3] & FLAG_CONFIRM) != 0; }

int link_failure(ProtocolRequest& request) {
    request.result = uint16_t(RESULT_LINK + link_error);
    return 0;
}

int refuse(ProtocolRequest& request, uint16_t result) {
    request.result = result;
    return 0;
}

void report(const ProtocolRequest& request) {
    if (request.progress) request.progress(request.operation, request.subcode, received_frame[4]);
}

// The reply's first `n` data bytes into the request's data, its mask cut to the record's own
// items. A reply without even a status byte cannot be read.
bool take_prefix(ProtocolRequest& request, size_t n, const uint8_t* record_mask) {
    if (reply_length() == 0) {
        link_error = LINK_BAD_DATA;
        return false;
    }
    for (size_t i = 0; i < n; ++i) request.data[i] = i < reply_length() ? reply_data()[i] : 0;
    for (size_t i = 1; i < n; ++i) request.data[i] &= record_mask[i - 1];
    return true;
}

// The reply's data after its prefix onto the end of the reply buffer. A relay that sends more
// than the buffer holds ends the operation (LINK_OVERFLOW) rather than overrun it.
bool append_reply(size_t prefix) {
    size_t length = reply_length();
    if (length <= prefix) return true;
    size_t n = length - prefix;
    if (received_bytes + n > REPLY_BUFFER) {
        link_error = LINK_OVERFLOW;
        return false;
    }
    std::memcpy(reply_buffer + received_bytes, reply_data() + prefix, n);
    received_bytes += uint32_t(n);
    return true;
}

// Frames of a read: replies until the relay sends its last frame, refuses or the link fails.
// `take_first` takes a reply's prefix into the request when it should; false when it cannot.
template <typename TakeFirst>
int read_frames(ProtocolRequest& request, size_t prefix, TakeFirst take_first) {
    int ok;
    for (size_t frames = 1;; ++frames) {
        // Replies that carry no payload would never fill the buffer: the frames of one read are
        // bounded as well, by what the one-byte sequence number can tell apart.
        if (frames > MAX_REPLY_FRAMES) {
            link_error = LINK_OVERFLOW;
            return 0;
        }
        ok = transact();
        if (ok) {
            if (!take_first()) {
                ok = 0;
            } else if (request.data[0] != 0) {
                request.result = request.data[0];
            } else if (!append_reply(prefix)) {
                ok = 0;
            } else if (reply_kind() != FRAME_LAST) {
                continue_frame();
            }
        }
        report(request);
        if (!ok || reply_kind() == FRAME_LAST || request.result != 0 || link_error != 0) break;
    }
    return ok;
}

bool same_mask(const uint8_t* a, const uint8_t* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The reply buffer into the group's storage. Checked whole before anything is written, so a
// reply shorter than its mask says leaves the storage as it was.
bool unpack_group(const GroupRecord& group, const uint8_t* mask, size_t mask_bytes) {
    if (!group.convert_on_read && same_mask(mask, group.mask, mask_bytes)) {
        if (received_bytes < group.size) return false;
        std::memcpy(group.storage, reply_buffer, group.size);
        return true;
    }
    size_t needed = 0;
    for (size_t i = 0; i < group.item_count; ++i)
        if (mask_has(mask, i)) needed += group.items[i].wire_size;
    if (needed > received_bytes) return false;
    uint16_t offset = 0;
    for (size_t i = 0; i < group.item_count; ++i) {
        if (!mask_has(mask, i)) continue;  // absent items take no room and keep their values
        const ItemDescriptor& item = group.items[i];
        uint16_t start = offset;
        if (group.convert_on_read && item.from_wire)
            item.from_wire(&item, reply_buffer + offset, &offset);
        else
            std::memcpy(item.value, reply_buffer + offset, item.wire_size);
        offset = uint16_t(start + item.wire_size);
    }
    return true;
}

int read_group_items(ProtocolRequest& request, GroupRecord& group) {
    if (!data_frame(request, FRAME_LAST, 0)) return link_failure(request);
    bool first_taken = false;
    size_t prefix = request.data_length;
    int ok = read_frames(request, prefix, [&] {
        uint8_t sequence = received_frame[4];
        if (sequence == 1 || (sequence == 2 && !first_taken)) {
            first_taken = true;
            return take_prefix(request, prefix, group.mask);
        }
        return true;
    });
    if (link_error != 0) return link_failure(request);
    if (request.result != 0) return ok;
    if (!unpack_group(group, request.data + 1, prefix - 1)) {
        link_error = LINK_BAD_DATA;
        return link_failure(request);
    }
    return ok;
}

int write_group_items(ProtocolRequest& request, GroupRecord& group) {
    if (group.read_only == 1) return refuse(request, RESULT_READ_ONLY);
    size_t mask_bytes = request.data_length - 1;
    const uint8_t* mask = request.data + 1;
    size_t n = 0;
    if (!group.convert_on_write && same_mask(mask, group.mask, mask_bytes)) {
        if (group.size > PAYLOAD_BUFFER) {
            link_error = LINK_OVERFLOW;
            return link_failure(request);
        }
        std::memcpy(payload_buffer, group.storage, group.size);
        n = group.size;
    } else {
        for (size_t i = 0; i < group.item_count; ++i) {
            if (!mask_has(mask, i)) continue;
            const ItemDescriptor& item = group.items[i];
            if (n + std::max<size_t>(item.wire_size, 2) > PAYLOAD_BUFFER) {
                link_error = LINK_OVERFLOW;
                return link_failure(request);
            }
            if (group.convert_on_write && item.to_wire) {
                uint16_t offset = uint16_t(n);
                if (!item.to_wire(&item, payload_buffer + n, &offset)) return refuse(request, RESULT_BAD_VALUE);
            } else {
                std::memcpy(payload_buffer + n, item.value, item.wire_size);
            }
            n += item.wire_size;
        }
    }
    chunk_length = uint16_t(n);
    payload_offset = 0;
    if (group.max_chunk == 0 && n > 0) {
        link_error = LINK_OVERFLOW;
        return link_failure(request);
    }

    size_t to_go;
    int built;
    if (n > group.max_chunk) {
        size_t first = std::min<size_t>(group.first_chunk, n);
        built = data_frame(request, FRAME_FIRST, uint16_t(first));
        to_go = n - first;
    } else {
        built = data_frame(request, FRAME_LAST, uint16_t(n));
        to_go = 0;
    }
    if (!built) return link_failure(request);
    int ok = transact();
    while (ok && reply_kind() == FRAME_CONTINUE && to_go > 0 && reply_status() == 0 && link_error == 0) {
        report(request);
        if (to_go <= group.max_chunk) {
            built = data_frame(request, FRAME_LAST, uint16_t(to_go));
            to_go = 0;
        } else {
            built = data_frame(request, FRAME_NEXT, group.max_chunk);
            to_go -= group.max_chunk;
        }
        if (!built) return link_failure(request);
        ok = transact();
    }

    if (link_error != 0 || !ok) return link_failure(request);
    if (reply_asks_confirm()) {
        confirm_frame();
        if (!transact()) return link_failure(request);
        request.data[0] = reply_status();
        request.result = reply_status();
        return 1;
    }
    if (reply_length() > request.data_length) {
        request.result = reply_status();
    } else if (reply_length() < request.data_length) {
        // Too short to carry the mask back: a refusal still says why, anything else is unconfirmed.
        request.result = reply_status() != 0 ? reply_status() : RESULT_MASK_MISMATCH;
    } else if (!same_mask(reply_data() + 1, mask, mask_bytes)) {
        request.result = RESULT_MASK_MISMATCH;
    } else {
        request.result = reply_status();
    }
    // A relay that stops asking for frames before the payload is all sent has not taken it.
    if (request.result == 0 && to_go > 0) request.result = RESULT_MASK_MISMATCH;
    return 1;
}

// One frame with the code alone, the confirmation echo when the relay asks for it, and the
// reply's first byte into the request; the status does not make a failure.
int code_only_exchange(ProtocolRequest& request) {
    if (!data_frame(request, FRAME_LAST, 0)) return link_failure(request);
    int ok = transact();
    if (ok && reply_asks_confirm()) {
        confirm_frame();
        ok = transact();
    }
    if (!ok) return link_failure(request);
    request.data[0] = reply_status();
    return 1;
}

int query_group_state(ProtocolRequest& request, GroupRecord& group) {
    if (!data_frame(request, FRAME_LAST, 0)) return link_failure(request);
    int ok = read_frames(request, 1, [&] {
        if (transmit_frame[4] == 1) request.data[0] = reply_status();
        return true;
    });
    if (!ok || link_error != 0) return link_failure(request);
    if (request.result != 0) return ok;
    // The state letter is the second payload byte; a reply without it says nothing.
    if (received_bytes < 2) {
        link_error = LINK_BAD_DATA;
        return link_failure(request);
    }
    group.state = reply_buffer[1];
    return ok;
}

// The reply buffer into the record kind's storage, at most max_records records; a partial
// record at the end is not stored.
void store_records(ProtocolRequest& request, const InfoRecord& record, const uint8_t* mask, size_t mask_bytes) {
    if (record.record_size == 0 || record.max_records == 0) return;
    if (!record.convert_on_read && same_mask(mask, record.mask, mask_bytes)) {
        size_t count = std::min<size_t>(received_bytes / record.record_size, record.max_records);
        std::memcpy(record.storage, reply_buffer, count * record.record_size);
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
    while (offset < received_bytes && request.record_count < record.max_records) {
        if (received_bytes - offset < needed) break;
        for (size_t i = 0; i < record.item_count; ++i) {
            const InfoItemDescriptor& item = record.items[i];
            if (mask_has(mask, i)) {
                if (record.convert_on_read && item.from_wire) {
                    uint16_t running = uint16_t(offset);
                    item.from_wire(&item, reply_buffer + offset, destination, &running);
                } else {
                    std::memcpy(destination, reply_buffer + offset, item.wire_size);
                }
                offset += item.wire_size;
            }
            destination += item.wire_size;
        }
        ++request.record_count;
        if (needed == 0 && stride == 0) break;
    }
}

int read_info_records(ProtocolRequest& request, InfoRecord& record) {
    if (!data_frame(request, FRAME_LAST, 0)) return link_failure(request);
    size_t prefix = mask_length(record.item_count) + 1;
    int ok = read_frames(request, prefix, [&] {
        if (transmit_frame[4] == 1) return take_prefix(request, prefix, record.mask);
        return true;
    });
    if (link_error != 0) return link_failure(request);
    if (request.result != 0) return ok;
    store_records(request, record, request.data + 1, prefix - 1);
    return ok;
}

int send_command_frame(ProtocolRequest& request, CommandRecord& command) {
    reply_expected = !(command.code == 'S' || command.code == 'Z');
    uint16_t length = 0;
    if (command.has_builder == 1) {
        if (!command.payload_builder || !command.payload_builder(command.payload, payload_buffer, &length))
            return refuse(request, RESULT_BAD_VALUE);
    } else if (command.payload_length > 0) {
        if (command.payload_length > PAYLOAD_BUFFER || !command.payload) {
            link_error = LINK_OVERFLOW;
            return link_failure(request);
        }
        std::memcpy(payload_buffer, command.payload, command.payload_length);
        length = command.payload_length;
    }
    chunk_length = length;
    if (!data_frame(request, FRAME_LAST, length)) return link_failure(request);
    int ok = transact();
    if (ok && reply_expected && command.confirm == 1) {
        if (reply_asks_confirm()) {
            confirm_frame();
            ok = transact();
        }
        if (ok) {
            request.data[0] = reply_status();
            if (reply_status() != 0) request.result = RESULT_COMMAND_REFUSED;
        }
    }
    if (!ok) return link_failure(request);
    return 1;
}

}  // namespace

int run_request(ProtocolRequest& request) {
    received_bytes = 0;
    payload_offset = 0;
    chunk_length = 0;
    link_error = 0;

    char op = request.operation;
    char sub = request.subcode;
    if (op != 'A' && op != 'I' && op != 'O') return refuse(request, RESULT_BAD_OPERATION);
    if (!request.record) return refuse(request, RESULT_BAD_OPERATION);

    if (op == 'A') {
        auto& group = *static_cast<GroupRecord*>(request.record);
        request.result = 0;
        request.data_length = uint16_t(mask_length(group.item_count) + 1);
        if (sub != 'L' && sub != 'E' && sub != 'A' && sub != 'I') return refuse(request, RESULT_BAD_SUBCODE);
        if (sub == 'A' || sub == 'I') request.data_length = 1;
    } else if (op == 'I') {
        auto& record = *static_cast<InfoRecord*>(request.record);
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
        link_error = LINK_OVERFLOW;
        return link_failure(request);
    }

    prepare_header(request);
    retry_limit = 1;
    byte_tries = BYTE_TRIES;
    reply_expected = true;

    if (op == 'A') {
        auto& group = *static_cast<GroupRecord*>(request.record);
        switch (sub) {
        case 'L': return read_group_items(request, group);
        case 'E': return write_group_items(request, group);
        case 'A': return code_only_exchange(request);
        default: return query_group_state(request, group);
        }
    }
    if (op == 'I') {
        auto& record = *static_cast<InfoRecord*>(request.record);
        if (sub == 'L') return read_info_records(request, record);
        if (record.resettable == 0) return refuse(request, RESULT_BAD_OPERATION);
        return code_only_exchange(request);
    }
    return send_command_frame(request, *static_cast<CommandRecord*>(request.record));
}
