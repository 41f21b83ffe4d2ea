#include "protocol/relay_exchange.h"

#include <cstring>

#include "os/ticks.h"
#include "protocol/operations.h"

ProtocolRequest relay_request(const RelayChannel& line, char operation, char subcode, RequestRecord record, char code,
                              const uint8_t* mask) {
    ProtocolRequest r{};
    r.unit = line.unit;
    r.family = DEVICE_FAMILY;
    r.operation = operation;
    r.subcode = subcode;
    r.record = record;
    r.data[0] = uint8_t(code);
    if (mask) std::memcpy(r.data + 1, mask, MASK_BYTES);
    r.data_length = 0;  // the engine works it out
    return r;
}

bool run_exchange(const RelayChannel& line, ProtocolRequest& r) {
    if (line.before_exchange) line.before_exchange();
    if (!line.engine) {
        r.result = uint16_t(RESULT_LINK + LINK_NO_PORT);  // no line: nothing is sent
        return false;
    }
    return run_request(*line.engine, r) == 1 && r.result == RESULT_OK;
}

namespace {

// The engine's observer (a progress window) asked to stop the exchange at hand.
bool observer_stop(const RelayChannel& line) {
    // Narrower than stop_asked: engine->stopping() is not consulted, so after a wait cut short by
    // that alone the callers still hand their request to the engine.
    return line.engine && line.engine->observer && line.engine->observer->stop_asked();
}

}  // namespace

bool stop_asked(const RelayChannel& line) { return (line.engine && line.engine->stopping()) || observer_stop(line); }

void wait_line_ticks(const RelayChannel& line, unsigned n) {
    LineEngine* e = line.engine;
    for (unsigned i = 0; i < n; ++i) {
        if (stop_asked(line)) return;
        if (e && e->port)
            e->port->wait_ticks(1);
        else
            os::clock().wait_ticks(1);
        if (e && e->observer) e->observer->tick(-1);
    }
}

uint16_t broadcast_access_code(const RelayChannel& line) {
    // A copy, so the shared command keeps its own payload; the copy only borrows the channel's
    // access word for the length of the call.
    CommandRecord command = access_code_command;
    command.payload = reinterpret_cast<const uint8_t*>(line.access_code);
    return exchange_command(line, command);
}

uint16_t exchange_command(const RelayChannel& line, CommandRecord& command,
                          const std::function<void(uint16_t)>& broadcast_failed) {
    // The access code is no write of its own: it goes ahead of one.
    const bool journalled = command.code != 'Z' && line.journal;
    if (journalled && !line.journal->open_command(command)) return RESULT_NOT_JOURNALLED;
    if (command.code != 'Z') {
        uint16_t sent = broadcast_access_code(line);
        if (sent != RESULT_OK && broadcast_failed) broadcast_failed(sent);
        wait_line_ticks(line, ACCESS_CODE_WAIT_COMMAND);
        // Stopped while waiting, or the run must end (the wait was cut short): the command does
        // not go out.
        if (stop_asked(line)) {
            if (journalled) line.journal->exchanged(RESULT_STOPPED, false);
            return RESULT_STOPPED;
        }
    }
    ProtocolRequest r = relay_request(line, 'O', command.code, &command, command.code, nullptr);
    if (command.addressing == BROADCAST) r.unit = r.family = 0;
    run_exchange(line, r);
    if (journalled) line.journal->exchanged(r.result, line.engine != nullptr);
    return r.result;
}

uint16_t exchange_group(const RelayChannel& line, GroupRecord& group, char subcode, std::vector<size_t>* left_out) {
    ProtocolRequest r = relay_request(line, 'A', subcode, &group, group.code, group.mask);
    run_exchange(line, r);
    if (left_out)
        *left_out =
            r.result == RESULT_INCOMPLETE ? items_left_out(group, group.mask, r.data + 1) : std::vector<size_t>{};
    return r.result;
}

uint16_t exchange_information(const RelayChannel& line, InfoRecord& record, char subcode, uint16_t* count) {
    const bool journalled = subcode == 'R' && line.journal;
    if (count) *count = 0;
    if (journalled && !line.journal->open_clear(record)) return RESULT_NOT_JOURNALLED;
    ProtocolRequest r = relay_request(line, 'I', subcode, &record, record.code, record.mask);
    run_exchange(line, r);
    // The engine leaves the relay's answer to a clear in the status byte: a refusal is no clear.
    if (subcode == 'R' && r.result == RESULT_OK && r.data[0] != 0) r.result = r.data[0];
    if (journalled) line.journal->exchanged(r.result, line.engine != nullptr);
    if (count) *count = r.result == RESULT_OK ? r.record_count : 0;
    return r.result;
}

GroupWriteOutcome write_group(const RelayChannel& line, GroupRecord& group, const GroupWriteSteps& steps) {
    GroupWriteOutcome out;
    // A value outside its rule, without a relay form or not known is named now, before the
    // question and the broadcast.
    out.bad_values = check_group_rules(group, steps.model, {},
                                       steps.origins ? steps.origins->unknown_items(group) : std::vector<size_t>{});
    if (!out.bad_values.empty()) {
        out.stage = GroupWriteOutcome::bad_value;
        out.bad_item = out.bad_values.front().item;
        return out;
    }
    if (group.confirm == 1 && steps.confirm && !steps.confirm()) {
        out.stage = GroupWriteOutcome::declined;
        return out;
    }
    if (line.journal && !line.journal->open_group(group)) {
        out.stage = GroupWriteOutcome::not_journalled;
        return out;
    }
    if (group.confirm == 1) {
        uint16_t sent = broadcast_access_code(line);
        if (sent != RESULT_OK && steps.broadcast_failed) steps.broadcast_failed(sent);
        wait_line_ticks(line, ACCESS_CODE_WAIT_WRITE);
        // Stopped before the write went out, or the run must end (the wait was cut short):
        // nothing of the group is sent.
        if (stop_asked(line)) {
            out.result = RESULT_STOPPED;
            if (line.journal) line.journal->exchanged(out.result, false);
            return out;
        }
    }
    out.result = exchange_group(line, group, 'E');
    out.on_line = line.engine != nullptr;
    if (line.journal) line.journal->exchanged(out.result, out.on_line);
    return out;
}
