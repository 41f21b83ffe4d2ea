/*
 * Plays one relay's side of the exchange. on_frame separates broadcasts and frames for other
 * units, answers to a reply already sent, and new requests, which handle_request passes on by
 * operation and subcode. A handler that answers does so through refuse, send_final, or a
 * send_reply that leaves the exchange open, and waiting_ then says which follow-up frame may carry
 * it on. request_ and faults_ must be set before a reply is built, since send_reply takes the
 * operation, the subcode and the damage from them. A false result speaks of the line, not of a
 * refused request.
 */
#include "server.h"

#include <algorithm>

#include "state_out.h"

namespace sim {
namespace {

Bytes status_and(std::uint8_t status, const Bytes& rest) {
    Bytes data(rest.size() + 1);
    data[0] = status;
    std::copy(rest.begin(), rest.end(), data.begin() + 1);
    return data;
}

// Low byte first: 39 30 00 00 gives 0x3039, which is 12345. The caller must have checked that
// there are four bytes.
std::int32_t access_code_of(const Bytes& d) {
    return std::int32_t(std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16 |
                        std::uint32_t(d[3]) << 24);
}

// Skips data[0], the group's code. Mask bytes that are absent stay zero, so a short request
// selects fewer items instead of reading past its end.
Mask mask_from(const Bytes& data) {
    Mask m{};
    for (std::size_t i = 0; i < MASK_BYTES && i + 1 < data.size(); ++i) m[i] = data[i + 1];
    return m;
}

Bytes mask_bytes(const Mask& m) { return Bytes(m.begin(), m.end()); }

// The KVX groups, or the curve group when the relay has one.
Group* find_group(RelayState& state, CurveSupport* curves, std::uint8_t code) {
    // The curve support is asked first, so its group wins where both know a code.
    Group* g = curves ? curves->find(char(code)) : nullptr;
    return g ? g : state.find(char(code));
}

}  // namespace

// The seed is read from options_, because the parameter has been moved from by then; this relies
// on options_ being declared before random_.
Server::Server(Line& line, FrameLog& log, RelayState& state, ServerOptions options)
    : line_(line), log_(log), state_(state), options_(std::move(options)), random_(options_.seed) {
    // On a line shared by several relays each line it writes says whose it is.
    if (options_.multi_drop) log_note_ = "relay " + std::to_string(options_.relay);
}

bool Server::send_raw(const char* tag, const Bytes& bytes) {
    bool ok = line_.send(bytes);
    // Logged whether or not the send succeeded.
    log_.write(tag, bytes, log_note_);
    return ok;
}

bool Server::send_reply(std::uint8_t kind, std::uint8_t sequence, const Bytes& data) {
    Frame reply;
    reply.family = FAMILY;
    reply.unit = options_.relay;
    reply.kind = std::uint8_t(kind | faults_.class_bits);
    reply.sequence = sequence;
    reply.operation = request_.operation;
    reply.subcode = request_.subcode;
    reply.data = data;
    Bytes proper = encode_frame(reply);
    // Kept before any fault touches the bytes, so that a repeat request gets the undamaged frame.
    last_reply_ = proper;

    Bytes wire = proper;
    // Flipping all eight bits guarantees that the byte differs from the right one.
    if (faults_.bad_header) wire[8] ^= 0xFF;
    if (faults_.bad_data) wire.back() ^= 0xFF;
    if (faults_.noise) {
        std::uniform_int_distribution<int> length(3, 8), value(0, 254);
        Bytes junk(std::size_t(length(random_)));
        for (auto& b : junk) {
            // The draw covers 255 values and those from the start byte up move one higher, so the
            // start byte is skipped and the other 255 stay equally likely.
            int v = value(random_);
            b = std::uint8_t(v >= START_BYTE ? v + 1 : v);  // anything but the start byte
        }
        if (!line_.send(junk)) return false;
        log_.write("NOISE", junk, log_note_);
    }
    if (faults_.cut) return send_cut(wire);
    return send_raw("TX", wire);
}

// Also ends whatever exchange was open, such as a half-received write. A refusal never asks for
// confirmation, and without a mask it is the status byte alone.
bool Server::refuse(std::uint8_t status, const Bytes& mask) {
    waiting_ = Waiting::NOTHING;
    return send_reply(FRAME_LAST, 1, status_and(status, mask));
}

bool Server::send_final(const Bytes& data, std::function<void()> apply) {
    if (!faults_.confirm) {
        // The change is made before the reply goes out, so it stands even if sending then fails.
        if (apply) apply();
        return send_reply(FRAME_LAST, 1, data);
    }
    // The echo repeats the reply with its first byte replaced by the first byte of the
    // request (the group's code).
    confirm_expected_ = data;
    // A read of "R" answered with 00 80 00 00 and its payload expects the echo 52 80 00 00 and the
    // same payload.
    if (!request_.data.empty()) confirm_expected_[0] = request_.data[0];
    confirm_final_ = data;
    confirm_apply_ = std::move(apply);
    waiting_ = Waiting::CONFIRM;
    return send_reply(FRAME_LAST | FLAG_CONFIRM, 1, data);
}

bool Server::on_frame(const Frame& f) {
    if (f.family == 0 && f.unit == 0) {
        // Broadcasts are never answered; the access code that precedes a write is kept.
        if (f.operation == 'O' && f.subcode == 'Z' && f.data.size() == 4)
            state_.take_access_code(access_code_of(f.data));
        return true;
    }
    // Other relays' traffic is normal on a shared line, so it returns true and leaves the exchange
    // in progress and the request count alone.
    if (f.family != FAMILY || f.unit != options_.relay) return true;

    // Frames that answer one of our replies belong to the exchange in progress.
    bool answer = (f.kind & (FLAG_REPEAT | FLAG_CONFIRM)) || f.frame_kind() == FRAME_CONTINUE;
    // Answers keep the faults chosen for their request and are not counted as requests.
    if (answer) {
        if (faults_.echo && !send_raw("TX", f.raw)) return false;
        if (f.kind & FLAG_REPEAT) {
            // A damaged reply is sent again as it should have been.
            return last_reply_.empty() || send_raw("TX", last_reply_);
        }
        if (f.kind & FLAG_CONFIRM) return waiting_ != Waiting::CONFIRM || handle_confirm(f);
        // A continue frame must carry the sequence of the frame last sent and repeat the request's
        // data. Anything else is ignored without a reply and the position stays, so a correct one
        // can still follow.
        if (waiting_ != Waiting::CONTINUE || f.sequence != split_sequence_ || f.data != request_.data ||
            f.operation != request_.operation || f.subcode != request_.subcode)
            return true;
        const Bytes& data = split_frames_[split_next_];
        // With three frames, the continue for sequence 1 brings frame index 1 as FRAME_NEXT with
        // sequence 2, and the continue for 2 brings index 2 as FRAME_LAST with sequence 3.
        bool last = ++split_next_ == split_frames_.size();
        ++split_sequence_;
        if (last) waiting_ = Waiting::NOTHING;
        return send_reply(last ? FRAME_LAST : FRAME_NEXT, split_sequence_, data);
    }

    // Worked out before waiting_ is cleared below. Any other request, a new FRAME_FIRST included,
    // abandons the write being collected.
    bool continues_write = waiting_ == Waiting::WRITE_CHUNK && f.operation == 'A' && f.subcode == 'E' &&
                           (f.frame_kind() == FRAME_NEXT || f.frame_kind() == FRAME_LAST);
    if (!continues_write) waiting_ = Waiting::NOTHING;
    // Requests are numbered from 1. Each frame of a split write counts and gets its own fault set,
    // as do commands that get no answer.
    faults_ = faults_for(options_.faults, ++requests_);
    request_ = f;
    if (faults_.echo && !send_raw("TX", f.raw)) return false;
    // An echo, if asked for, has already gone out. Dropping the wait means a later write frame
    // cannot continue a write whose frame went unanswered.
    if (faults_.silence) {
        waiting_ = Waiting::NOTHING;
        return true;
    }
    return handle_request(f, continues_write);
}

bool Server::handle_request(const Frame& f, bool continues_write) {
    if (f.operation == 'A') {
        switch (f.subcode) {
        case 'L': return read_group(f);
        case 'E': return write_group(f, continues_write);
        case 'A':
        case 'I': return activate_or_query(f);
        default: return refuse(faults_.status ? faults_.status : STATUS_UNKNOWN);
        }
    }
    if (f.operation == 'O') {
        // Commands "Z" (the access code) and "S" are never answered.
        if (f.subcode == 'Z') {
            if (f.data.size() == 4) state_.take_access_code(access_code_of(f.data));
            return true;
        }
        if (f.subcode == 'S') return true;
        // An empty optional means the curve support has no such command, and control falls through
        // to the refusal at the end; a nonzero status is a known command that is refused.
        if (auto status = options_.curves ? options_.curves->command_status(f.subcode) : std::nullopt) {
            if (faults_.status || *status) return refuse(faults_.status ? faults_.status : *status);
            return send_final(Bytes{STATUS_OK}, nullptr);
        }
    }
    if (f.operation == 'I' && options_.records) return answer_information(f);
    // No information records (without --records) and no other commands in this relay.
    return refuse(faults_.status ? faults_.status : STATUS_UNKNOWN);
}

bool Server::read_group(const Frame& f) {
    // The code byte is skipped only when there is one, since this runs before the empty check.
    Bytes asked(f.data.begin() + (f.data.empty() ? 0 : 1), f.data.end());
    if (f.data.empty()) return refuse(STATUS_MALFORMED);
    Group* group = find_group(state_, options_.curves, f.data[0]);
    if (!group) return refuse(faults_.status ? faults_.status : STATUS_UNKNOWN, asked);
    if (asked.size() != MASK_BYTES) return refuse(STATUS_MALFORMED, asked);
    if (faults_.status) return refuse(faults_.status, asked);

    // Items the relay does not have are left out of the reply and of its mask.
    Mask taken = mask_from(f.data);
    for (int i = 0; i < MASK_BYTES; ++i) taken[std::size_t(i)] &= group->known[std::size_t(i)];
    // Faults alter the mask before the items are read, so the mask in the reply still matches its
    // payload.
    if (faults_.short_mask) {
        mask_set(taken, 2, false);
        mask_set(taken, 3, false);
    }
    if (faults_.few_items >= 0) {
        int kept = 0;
        // kept counts only items present in the mask: with few_items at 2, the third present item
        // and those after it are cleared.
        for (int i = 0; i < MASK_BYTES * 8; ++i)
            if (mask_has(taken, i) && kept++ >= faults_.few_items) mask_set(taken, i, false);
    }
    Bytes payload = state_.read_items(*group, taken);
    Bytes head = status_and(STATUS_OK, mask_bytes(taken));

    // A reply longer than one frame holds (a curve group's) is spread as far as it must be.
    std::size_t room = 255 - head.size();
    std::size_t parts = std::max(std::size_t(std::max(1, options_.split)), (payload.size() + room - 1) / room);
    if (parts == 1) {
        Bytes data = head;
        data.insert(data.end(), payload.begin(), payload.end());
        return send_final(data, nullptr);
    }

    // Spread the payload as evenly as it goes; every frame opens with the status and the mask.
    split_frames_.clear();
    std::size_t at = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        // The first frames take the remainder: 10 bytes in 3 parts go as 4, 3 and 3. With more
        // parts than bytes, the last frames carry only the head.
        std::size_t size = payload.size() / parts + (k < payload.size() % parts ? 1 : 0);
        Bytes data = head;
        data.insert(data.end(), payload.begin() + std::ptrdiff_t(at), payload.begin() + std::ptrdiff_t(at + size));
        at += size;
        split_frames_.push_back(std::move(data));
    }
    // Frame 0 goes out now, so the next to send is index 1. This path does not pass through
    // send_final, so a spread reply asks for no confirmation.
    split_next_ = 1;
    split_sequence_ = 1;
    waiting_ = Waiting::CONTINUE;
    return send_reply(FRAME_FIRST, 1, split_frames_[0]);
}

bool Server::write_group(const Frame& f, bool continues_write) {
    if (f.data.size() < 1 + MASK_BYTES) return refuse(STATUS_MALFORMED);
    Bytes prefix(f.data.begin(), f.data.begin() + 1 + MASK_BYTES);
    Bytes asked(prefix.begin() + 1, prefix.end());
    Bytes chunk(f.data.begin() + 1 + MASK_BYTES, f.data.end());
    Group* group = find_group(state_, options_.curves, prefix[0]);
    if (!group) return refuse(faults_.status ? faults_.status : STATUS_UNKNOWN, asked);
    if (faults_.status) return refuse(faults_.status, asked);
    if (!group->writable) return refuse(STATUS_READ_ONLY, asked);

    switch (f.frame_kind()) {
    // The payload is only collected here; its length and values are checked once the last frame is
    // in. The continue reply repeats the sequence of the frame it acknowledges.
    case FRAME_FIRST:
        write_prefix_ = prefix;
        write_payload_ = chunk;
        write_next_sequence_ = std::uint8_t(f.sequence + 1);
        waiting_ = Waiting::WRITE_CHUNK;
        return send_reply(FRAME_CONTINUE, f.sequence, status_and(STATUS_OK, asked));
    case FRAME_NEXT:
    case FRAME_LAST:
        // A lone FRAME_LAST is a complete write in one frame, while FRAME_NEXT makes sense only
        // after a FRAME_FIRST.
        if (!continues_write) {
            if (f.frame_kind() == FRAME_NEXT) return refuse(STATUS_MALFORMED, asked);
            return finish_write(prefix, chunk);
        }
        // The frames of one write carry the same prefix and consecutive sequence numbers.
        if (prefix != write_prefix_ || f.sequence != write_next_sequence_) return refuse(STATUS_MALFORMED, asked);
        write_payload_.insert(write_payload_.end(), chunk.begin(), chunk.end());
        ++write_next_sequence_;
        if (f.frame_kind() == FRAME_NEXT) return send_reply(FRAME_CONTINUE, f.sequence, status_and(STATUS_OK, asked));
        // Cleared before finish_write, which may set waiting_ to CONFIRM; clearing it afterwards
        // would lose the echo.
        waiting_ = Waiting::NOTHING;
        return finish_write(prefix, write_payload_);
    default: return refuse(STATUS_MALFORMED, asked);
    }
}

// Expects a prefix that write_group has already resolved to a writable group. The whole payload is
// checked before anything is stored, so a refused write changes nothing.
bool Server::finish_write(const Bytes& prefix, const Bytes& payload) {
    Bytes asked(prefix.begin() + 1, prefix.end());
    Group* group = find_group(state_, options_.curves, prefix[0]);
    Mask mask = mask_from(prefix);
    std::uint8_t status = state_.check_write(*group, mask, payload);
    if (status != STATUS_OK) return refuse(status, asked);

    Mask taken = mask;
    if (faults_.wrong_mask) {
        // The relay takes all but the last item asked for (or claims item 0 when none was).
        int last = -1;
        for (int i = 0; i < ITEM_SLOTS; ++i)
            if (mask_has(mask, i)) last = i;
        // A mask starting C8 (items 0, 1 and 4) is answered as C0, and item 4 is not stored.
        if (last >= 0)
            mask_set(taken, last, false);
        else
            mask_set(taken, 0, true);
    }
    // Captured by value because the step may run on a later frame, when the caller's buffers are
    // gone. store needs both masks: the payload is laid out for the full one, but only taken is
    // kept. Either way the state file is written before the final reply is sent.
    return send_final(status_and(STATUS_OK, mask_bytes(taken)), [this, group, mask, taken, payload] {
        state_.store(*group, mask, taken, payload);
        if (options_.curves) options_.curves->stored(*group);
        write_settings_state(options_.state_out, state_);
    });
}

bool Server::activate_or_query(const Frame& f) {
    if (f.data.size() != 1) return refuse(STATUS_MALFORMED);
    Group* group = find_group(state_, options_.curves, f.data[0]);
    // Only settings groups have a state.
    if (!group || group->state == 0) return refuse(faults_.status ? faults_.status : STATUS_UNKNOWN);
    if (faults_.status) return refuse(faults_.status);
    // With confirmation asked for, the group becomes active only once the right echo arrives.
    if (f.subcode == 'A') return send_final(Bytes{STATUS_OK}, [group] { group->state = 'A'; });
    return send_final(Bytes{STATUS_OK, std::uint8_t(group->code), std::uint8_t(group->state)}, nullptr);
}

bool Server::answer_information(const Frame& f) {
    if (faults_.status) return refuse(faults_.status);
    std::vector<Bytes> frames = options_.records->answer(f);
    if (frames.size() == 1) return send_final(frames[0], nullptr);
    // Records that do not fit one frame go out as a spread reply, each frame on its continue frame.
    split_frames_ = std::move(frames);
    split_next_ = 1;
    split_sequence_ = 1;
    waiting_ = Waiting::CONTINUE;
    return send_reply(FRAME_FIRST, 1, split_frames_[0]);
}

bool Server::handle_confirm(const Frame& f) {
    // One echo settles the exchange, right or wrong; a second finds nothing waiting and is
    // ignored.
    waiting_ = Waiting::NOTHING;
    bool ok = f.operation == request_.operation && f.subcode == request_.subcode && f.data == confirm_expected_;
    FaultSet exchange = faults_;
    faults_.confirm = false;
    Bytes data = confirm_final_;
    if (ok) {
        if (confirm_apply_) confirm_apply_();
    } else {
        // Only the status byte changes; the rest of the reply goes out as before and the pending
        // change is dropped.
        data[0] = STATUS_CONFIRM_MISMATCH;
    }
    confirm_apply_ = nullptr;
    // This goes through send_reply again, so the exchange's damage faults hit this reply too, and
    // it becomes the one a repeat request gets.
    bool sent = send_reply(FRAME_LAST, 1, data);
    faults_ = exchange;
    return sent;
}

}  // namespace sim
