#include "relay/relay_operations.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "os/ticks.h"
#include "protocol/operations.h"
#include "relay/line_description.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

template <typename Record>
ProtocolRequest make_request(const RelayContext& relay, char operation, char subcode, Record* record, char code,
                             const uint8_t* mask) {
    ProtocolRequest r{};
    r.unit = relay.relay_number;
    r.family = DEVICE_FAMILY;
    r.operation = operation;
    r.subcode = subcode;
    r.record = record;
    r.data[0] = uint8_t(code);
    if (mask) std::memcpy(r.data + 1, mask, MASK_BYTES);
    r.data_length = 0;  // the engine works it out
    return r;
}

bool succeeded(RelayContext& relay, ProtocolRequest& r) {
    // An exchange may take seconds: the terminal shows the screen as it stands now (a question
    // answered and gone, a window that says what is being read) for the time the line is busy.
    kit::flush();
    if (!relay.engine) {
        r.result = uint16_t(RESULT_LINK + LINK_TIMEOUT);  // offline: nothing on the line answers
        return false;
    }
    return run_request(*relay.engine, r) == 1 && r.result == RESULT_OK;
}

// Waits out `n` tick boundaries with the line's queue sent first, each tick told to the line's
// observer; a run that must end, or a stop asked, ends the wait at the next boundary.
void wait_ticks(RelayContext& relay, unsigned n) {
    LineEngine* e = relay.engine;
    for (unsigned i = 0; i < n; ++i) {
        if (e && (e->stopping() || (e->observer && e->observer->stop_asked()))) return;
        if (e && e->port) e->port->wait_ticks(1);
        else os::clock().wait_ticks(1);
        if (e && e->observer) e->observer->tick(-1);
    }
}

// "Reading <title>" and the like.
std::string exchange_text(uint16_t verb, uint16_t title) {
    return std::string(text::program_text(verb)) + text::device_text(title);
}

bool full_access(const RelayContext& relay) {
    if (relay.access_level == ACCESS_FULL) return true;
    show_error(text::program_text(503));
    return false;
}

// The access-code command of the run: the family's record with the run's full-access word.
int broadcast_access_code(RelayContext& relay) {
    CommandRecord command = access_code_command;
    command.payload = reinterpret_cast<const uint8_t*>(relay.access_code);
    return send_command(relay, command);
}

}  // namespace

int send_command(RelayContext& relay, CommandRecord& command) {
    if (!full_access(relay)) return 0;
    if (command.confirm == 1 && !confirm_action(command.title, CONFIRM_COMMAND)) return 0;
    ExchangeProgress progress(relay, exchange_text(MSG_SENDING, command.title), relay_on_line(relay, true));
    if (command.code != 'Z') {
        broadcast_access_code(relay);
        wait_ticks(relay, ACCESS_CODE_WAIT_COMMAND);
        if (progress.stopped()) {
            show_exchange_failure(relay, RESULT_STOPPED, &progress);
            return 0;
        }
    }
    ProtocolRequest r = make_request(relay, 'O', command.code, &command, command.code, nullptr);
    if (command.addressing == BROADCAST) r.unit = r.family = 0;
    if (succeeded(relay, r)) return 1;
    show_exchange_failure(relay, r.result, &progress);
    return 0;
}

int transfer_group(RelayContext& relay, GroupRecord& group, char subcode, const TransferOptions& options) {
    bool write = subcode == 'E';
    if (options.report) *options.report = {};
    if (write) {
        if (!full_access(relay)) return 0;
        // A value the relay cannot be sent is named now, before the question and the broadcast.
        size_t bad = 0;
        if (check_group_values(group, group.mask, &bad) != RESULT_OK) {
            std::string message = text::program_text(MESSAGE_VALUE_NOT_SENDABLE);
            message += ' ';
            message += text::device_text(group.items[bad].label);
            show_error(message.c_str());
            return 0;
        }
        if (group.confirm == 1) {
            const WriteQuestion* q = options.question;
            bool yes = q ? ask_yes_no(text::device_text(group.title), q->heading, q->lines, q->question)
                         : confirm_action(group.title, CONFIRM_GROUP);
            if (!yes) return 0;
        }
    }
    ExchangeProgress progress(relay,
                              options.what.empty() ? exchange_text(write ? MSG_WRITING : MSG_READING, group.title)
                                                   : options.what,
                              options.where.empty() ? relay_on_line(relay, write) : options.where);
    progress.set_when_silent(options.progress_when_silent);
    if (write && group.confirm == 1) {
        broadcast_access_code(relay);
        wait_ticks(relay, ACCESS_CODE_WAIT_WRITE);
        // Stopped before the write went out: nothing was sent.
        if (progress.stopped()) {
            if (options.report) *options.report = {false, RESULT_STOPPED};
            if (options.show_failure) show_exchange_failure(relay, RESULT_STOPPED, &progress);
            return 0;
        }
    }
    ProtocolRequest r = make_request(relay, 'A', subcode, &group, group.code, group.mask);
    bool ok = succeeded(relay, r);
    if (options.report) *options.report = {relay.engine != nullptr, r.result};
    if (ok) return 1;
    if (options.show_failure) show_exchange_failure(relay, r.result, &progress);
    return 0;
}

uint16_t read_information(RelayContext& relay, InfoRecord& record, char subcode) {
    if (subcode == 'R' && record.confirm == 1 && !confirm_action(record.title, CONFIRM_INFORMATION_CLEAR))
        return 0;
    ProtocolRequest r = make_request(relay, 'I', subcode, &record, record.code, record.mask);
    bool ok;
    {
        ExchangeProgress progress(relay, exchange_text(subcode == 'R' ? MSG_CLEARING : MSG_READING, record.title),
                                  relay_on_line(relay, subcode == 'R'));
        ok = succeeded(relay, r);
        if (!ok) {
            show_exchange_failure(relay, r.result, &progress);
            return 0;
        }
    }
    if (r.record_count == 0) show_error(text::program_text(561));
    return r.record_count;
}

int swap_active_group(RelayContext& relay, GroupRecord& group, std::span<GroupRecord* const> offered) {
    if (!full_access(relay)) return 0;
    if (group.confirm == 1 && !confirm_action(group.title, CONFIRM_GROUP)) return 0;
    GroupRecord* active = nullptr;
    for (GroupRecord* g : offered)
        if (g->title == group.title && g->read_only == group.read_only && g->state == 'A') {
            active = g;
            break;
        }
    if (!active) return 0;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(std::max(group.size, active->size));
    } catch (const std::bad_alloc&) {
        show_error(text::program_text(498));
        return 0;
    }
    ProtocolRequest r = make_request(relay, 'A', 'A', &group, group.code, nullptr);
    bool ok;
    {
        ExchangeProgress progress(relay, exchange_text(MSG_WRITING, group.title), relay_on_line(relay, true));
        ok = succeeded(relay, r);
        if (!ok) {
            show_exchange_failure(relay, r.result, &progress);
            return 0;
        }
    }
    // The slot marked active keeps the relay's active settings under its own code: codes and
    // contents change places, the states stay. Only the bytes both blocks hold are exchanged.
    std::swap(active->code, group.code);
    if (active != &group) {
        size_t n = std::min(group.size, active->size);
        std::memcpy(scratch.data(), active->storage, n);
        std::memcpy(active->storage, group.storage, n);
        std::memcpy(group.storage, scratch.data(), n);
    }
    return 1;
}

void show_exchange_failure(const RelayContext& relay, uint16_t result, ExchangeProgress* progress) {
    if (progress) progress->finish();
    if (result == RESULT_STOPPED) {
        unsigned sent = progress ? progress->frames_sent() : 0;
        if (progress && progress->step().sending && sent > 0) {
            std::string text = text::program_text(MSG_STOPPED_SENT) + std::to_string(sent);
            unsigned total = progress->step().frames_total;
            if (total > 0) text += text::program_text(MSG_OF) + std::to_string(total);
            show_error(text.c_str(), text::program_text(MSG_SENT_STANDS));
        } else {
            show_error(text::program_text(MSG_STOPPED));
        }
        return;
    }
    // A link failure says which relay, on which port and device, at which speed.
    if (result > RESULT_LINK && relay.port_number != 0) {
        std::string line = relay_and_line(relay, ERROR_TEXT_WIDTH);
        show_error(text::program_text(relay_error_message(result)), line.c_str());
        return;
    }
    show_relay_error(result);
}
