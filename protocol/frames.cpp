#include "protocol/frames.h"

#include <cstring>

#include "link/port.h"
#include "os/ticks.h"
#include "protocol/frame_trace.h"

namespace {

// The bytes thrown away before a start byte, traced as one line when the wait ends (up to a
// frame's length of them).
struct NoiseTrace {
    FrameTrace* trace;
    uint8_t bytes[FRAME_MAX];
    size_t length = 0;
    void add(uint8_t b) {
        if (trace && length < FRAME_MAX) bytes[length++] = b;
    }
    // Runs on whichever return wait_start_byte takes, so the noise line comes before the TIMEOUT
    // line that receive_frame writes afterwards.
    ~NoiseTrace() {
        if (trace && length) trace->noise(bytes, length);
    }
};

// Whether the line itself has failed (a device server gone): no wait can bring a byte.
bool line_failed(const LineEngine& e) { return e.port->fault() != serial::LineFault::none; }

// One byte of a frame, allowing `byte_tries` tick boundaries of silence before it. `rest` is the
// frame's bytes still to come with this one: the port may wait for them all at once.
bool take_byte(LineEngine& e, uint8_t& byte, size_t rest) {
    unsigned tries = 0;
    for (;;) {
        int c = e.port->take_byte();
        if (c >= 0) {
            byte = uint8_t(c);
            return true;
        }
        if (tries >= e.byte_tries || e.stopping() || line_failed(e)) return false;
        if (e.trace) e.trace->idle();
        if (!e.port->wait_frame_bytes(rest)) ++tries;
    }
}

// The bytes the reply to the frame just sent is expected to bring: the length of the last reply
// to the same request, else the shortest frame (a header and the check of no data).
size_t expected_reply(const LineEngine& e) {
    if (e.answer_length > FRAME_HEADER && e.answered_length == e.transmit_length &&
        std::memcmp(e.answered_frame, e.transmit_frame, e.transmit_length) == 0)
        return e.answer_length;
    return FRAME_HEADER + 1;
}

// Notes the reply that answered the request just sent, for the next time it is sent.
void remember_answer(LineEngine& e) {
    std::memcpy(e.answered_frame, e.transmit_frame, e.transmit_length);
    e.answered_length = e.transmit_length;
    e.answer_length = uint16_t(FRAME_HEADER + reply_length(e) + 1);
}

// Skips everything up to the start byte. The silence budget counts in all, not per byte; noise
// is bounded both by time and by the bytes thrown away, so a babbling line cannot hold the
// program.
bool wait_start_byte(LineEngine& e) {
    serial::Port& port = *e.port;
    os::Clock& clock = os::clock();
    uint32_t start = clock.ticks();
    unsigned tries = 0;
    size_t thrown = 0;
    NoiseTrace noise{e.trace};
    size_t expected = expected_reply(e);
    for (;;) {
        int c = port.take_byte();
        if (c == START_BYTE) return true;
        if (c >= 0) {
            noise.add(uint8_t(c));
            if (++thrown > NOISE_LIMIT || clock.ticks() - start >= e.byte_tries) return false;
            continue;
        }
        if (tries >= e.byte_tries || e.stopping() || line_failed(e)) return false;
        if (e.trace) e.trace->idle();
        if (!port.wait_frame_bytes(expected)) ++tries;
    }
}

// Bytes of a frame that did not come whole or failed a check, for the trace.
void trace_damaged(const LineEngine& e, size_t length, const char* reason) {
    if (e.trace) e.trace->damaged(e.received_frame, length, reason);
}

// The link error of a frame that did not come: the line's own fault when it has one, else the
// relay's silence.
uint16_t missing_reply(const LineEngine& e) {
    if (!e.port) return LINK_NO_PORT;
    switch (e.port->fault()) {
    case serial::LineFault::closed: return LINK_CLOSED;
    case serial::LineFault::telnet: return LINK_TELNET;
    case serial::LineFault::none: break;
    }
    return LINK_TIMEOUT;
}

// The result goes straight into link_error, with 0 for no error. For example, kind 0x23 masks to
// 0x20 and gives 1, while 0x13 masks to 0x10, the repeat flag alone, and passes.
uint16_t error_class(uint8_t kind) {
    switch (kind & 0x70) {
    case 0x00:
    case 0x10:
    case 0x50: return 0;
    case 0x20: return 1;
    case 0x60: return 2;
    case 0x40: return 3;
    default: return 4;  // 0x30, 0x70
    }
}

}  // namespace

// Run over bytes together with their own check it gives 0, which is how receive_frame verifies
// both parts. No bytes at all also give 0.
uint8_t xor_check(const uint8_t* bytes, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= bytes[i];
    return x;
}

void send_frame(LineEngine& e) {
    serial::Port* port = e.port;
    if (!port) return;
    // Leftovers of an earlier reply would otherwise be read as the answer to this frame.
    port->discard();
    for (size_t i = 0; i < e.transmit_length; ++i) port->put_byte(e.transmit_frame[i]);
    port->flush();
    if (e.trace) e.trace->sent(e.transmit_frame, e.transmit_length);
}

void settle_line(LineEngine& e) {
    serial::Port* port = e.port;
    if (!port) return;
    os::Clock& clock = os::clock();
    uint32_t start = clock.ticks();
    // The first request of an engine made just now: what an interrupted run left may still be
    // coming in, though none of it has arrived yet.
    bool just_made = e.first_request && start - e.made_at <= QUIET_TICKS;
    e.first_request = false;
    if (!e.unsettled && !just_made && !port->byte_waiting()) return;
    unsigned quiet = 0;
    NoiseTrace noise{e.trace};
    while (quiet < QUIET_TICKS && clock.ticks() - start < e.byte_tries && !e.stopping()) {
        for (int c = port->take_byte(); c >= 0; c = port->take_byte()) {
            noise.add(uint8_t(c));
            quiet = 0;
        }
        if (e.trace) e.trace->idle();
        if (!port->wait_byte_until_tick()) ++quiet;
    }
    e.unsettled = false;
}

bool answers_request(const LineEngine& e) {
    const uint8_t* sent = e.transmit_frame;
    const uint8_t* got = e.received_frame;
    using namespace frame_header;
    if (sent[UNIT] != 0 && got[UNIT] != sent[UNIT]) return false;
    if (got[OPERATION] != sent[OPERATION] || got[SUBCODE] != sent[SUBCODE]) return false;
    // A read's reply opens with the status and the mask of the items it carries: with status 0,
    // items the request did not ask for say it answers another request.
    bool read = (sent[OPERATION] == 'A' || sent[OPERATION] == 'I') && sent[SUBCODE] == 'L';
    size_t prefix = frame_length(sent);
    if (!read || (frame_kind(sent) & (FLAG_REPEAT | FLAG_CONFIRM)) || prefix < 2 || reply_status(e) != 0 ||
        reply_length(e) < prefix)
        return true;
    for (size_t i = 1; i < prefix; ++i)
        if (reply_data(e)[i] & ~frame_data(sent)[i]) return false;
    return true;
}

int receive_frame(LineEngine& e) {
    uint8_t* received_frame = e.received_frame;
    uint16_t& link_error = e.link_error;
    received_frame[frame_header::START] = 0;
    if (!e.port || !wait_start_byte(e)) {
        if (e.trace) e.trace->timeout();
        link_error = missing_reply(e);
        return 0;
    }
    received_frame[frame_header::START] = START_BYTE;
    for (size_t i = frame_header::START + 1; i < FRAME_HEADER; ++i) {
        // The rest of the header, and at least the check of the data.
        if (!take_byte(e, received_frame[i], FRAME_HEADER + 1 - i)) {
            trace_damaged(e, i, "incomplete");
            link_error = missing_reply(e);
            return 0;
        }
    }
    // A damaged header cannot be trusted even for its length: treated like silence.
    if (xor_check(received_frame, FRAME_HEADER) != 0) {
        trace_damaged(e, FRAME_HEADER, "header-check");
        link_error = missing_reply(e);
        return 0;
    }
    size_t length = frame_length(received_frame);
    uint8_t* data = frame_data(received_frame);
    for (size_t i = 0; i <= length; ++i) {
        if (!take_byte(e, data[i], length + 1 - i)) {
            trace_damaged(e, FRAME_HEADER + i, "incomplete");
            link_error = missing_reply(e);
            return 0;
        }
    }
    if (xor_check(data, length + 1) != 0) {
        trace_damaged(e, FRAME_HEADER + length + 1, "data-check");
        link_error = LINK_BAD_DATA;
        return 0;
    }
    if (e.trace) e.trace->received(received_frame, FRAME_HEADER + length + 1);
    if (uint16_t error = error_class(frame_kind(received_frame))) {
        link_error = error;
        return 0;
    }
    return 1;
}

int transact(LineEngine& e) {
    uint8_t* transmit_frame = e.transmit_frame;
    const uint8_t* received_frame = e.received_frame;
    uint16_t& link_error = e.link_error;
    link_error = 0;
    unsigned failures = 0;
    size_t echoes = 0, stale = 0;
    send_frame(e);
    // A frame that could not go out on a failed line is no success, awaited or not.
    if (e.port && line_failed(e)) {
        link_error = missing_reply(e);
        return 0;
    }
    if (!e.reply_expected) return 1;
    for (;;) {
        if (receive_frame(e)) {
            // A two-wire line hands the request back before the reply: skip it, uncounted.
            size_t n = FRAME_HEADER + reply_length(e);
            bool echo = e.transmit_length >= n + 1 && std::memcmp(received_frame, transmit_frame, n) == 0;
            if (!echo && answers_request(e)) {
                remember_answer(e);
                return 1;
            }
            if (echo) {
                if (e.trace) e.trace->echo();
                if (++echoes <= NOISE_FRAMES) continue;
            } else {
                // Another exchange's reply: the relay's own answer may still follow it.
                e.unsettled = true;
                if (e.trace) e.trace->stale();
                if (++stale <= NOISE_FRAMES) continue;
            }
            link_error = LINK_TIMEOUT;
        }
        if (link_error == LINK_TIMEOUT) {
            ++failures;
            if (e.trace && failures < e.retry_limit) e.trace->retry(false, failures, e.retry_limit);
        } else if (link_error == LINK_BAD_DATA) {
            if (e.trace) e.trace->retry(true, failures + 1, e.retry_limit);
            // Ask for the reply again: the request's header flagged, no data.
            transmit_frame[frame_header::KIND] |= FLAG_REPEAT;
            transmit_frame[frame_header::LENGTH] = 0;
            seal_header(transmit_frame);
            frame_data(transmit_frame)[0] = 0;  // the check of no data
            e.transmit_length = FRAME_HEADER + 1;
            send_frame(e);
            ++failures;
        } else {
            failures = e.retry_limit;
        }
        // A run that must end does not go on asking a silent relay. A line that failed meanwhile
        // is the cause of whatever came last: it is named.
        if (failures >= e.retry_limit || e.stopping()) {
            if (e.port && line_failed(e)) link_error = missing_reply(e);
            return 0;
        }
    }
}

// Leaves kind, length and check at zero for data_frame to fill. Starting from sequence 0 gives the
// first data frame number 1, which the reads in operations.cpp look for through sent_sequence.
void prepare_header(LineEngine& e, const ProtocolRequest& request) {
    uint8_t* transmit_frame = e.transmit_frame;
    std::memset(e.transmit_frame, 0, sizeof e.transmit_frame);
    transmit_frame[frame_header::START] = START_BYTE;
    transmit_frame[frame_header::FAMILY] = uint8_t(request.family);
    transmit_frame[frame_header::UNIT] = uint8_t(request.unit);
    transmit_frame[frame_header::SEQUENCE] = 0;
    transmit_frame[frame_header::OPERATION] = uint8_t(request.operation);
    transmit_frame[frame_header::SUBCODE] = uint8_t(request.subcode);
    e.transmit_length = 0;
}

int data_frame(LineEngine& e, const ProtocolRequest& request, uint8_t kind, uint16_t chunk) {
    uint8_t* transmit_frame = e.transmit_frame;
    size_t prefix = request.data_length;
    // Tested before anything is written, so a refusal leaves the frame and the payload offset as
    // they were. A prefix of 3 leaves room for a chunk of 252.
    if (prefix > sizeof request.data || prefix + chunk > FRAME_DATA_MAX ||
        size_t(e.payload_offset) + chunk > PAYLOAD_BUFFER) {
        e.link_error = LINK_OVERFLOW;
        return 0;
    }
    transmit_frame[frame_header::KIND] = kind;
    // Wraps from 255 to 0.
    transmit_frame[frame_header::SEQUENCE] = uint8_t(frame_sequence(transmit_frame) + 1);
    transmit_frame[frame_header::LENGTH] = uint8_t(prefix + chunk);
    seal_header(transmit_frame);
    uint8_t* data = frame_data(transmit_frame);
    std::memcpy(data, request.data, prefix);
    std::memcpy(data + prefix, e.payload_buffer + e.payload_offset, chunk);
    e.payload_offset = uint16_t(e.payload_offset + chunk);
    data[prefix + chunk] = xor_check(data, prefix + chunk);
    e.transmit_length = uint16_t(frame_length(transmit_frame) + FRAME_HEADER + 1);
    return 1;
}

// Takes the sequence number of the reply just received, so it must follow a successful
// receive_frame. The data and their check stay as last sent; only the header needs sealing again.
void continue_frame(LineEngine& e) {
    uint8_t* transmit_frame = e.transmit_frame;
    transmit_frame[frame_header::KIND] = FRAME_CONTINUE;
    transmit_frame[frame_header::SEQUENCE] = reply_sequence(e);
    seal_header(transmit_frame);
    e.transmit_length = uint16_t(frame_length(transmit_frame) + FRAME_HEADER + 1);
}

void confirm_frame(LineEngine& e) {
    uint8_t* transmit_frame = e.transmit_frame;
    // Saved before the reply's data overwrite it; 0 when the last frame carried no data.
    uint8_t first = frame_length(transmit_frame) ? frame_data(transmit_frame)[0] : 0;
    size_t length = reply_length(e);
    transmit_frame[frame_header::KIND] = uint8_t(frame_kind(transmit_frame) | FLAG_CONFIRM);
    transmit_frame[frame_header::LENGTH] = uint8_t(length);
    seal_header(transmit_frame);
    uint8_t* data = frame_data(transmit_frame);
    std::memcpy(data, reply_data(e), length);
    if (length) data[0] = first;
    // Computed after the first byte is swapped, as the reply's own check would no longer match. An
    // empty reply gives a check of 0 and a 10-byte frame.
    data[length] = xor_check(data, length);
    e.transmit_length = uint16_t(length + FRAME_HEADER + 1);
}
