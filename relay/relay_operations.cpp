#include "relay/relay_operations.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "protocol/operations.h"
#include "protocol/relay_exchange.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// The line of the relay addressed: the terminal shows the screen as it stands now (a question
// answered and gone, a window that says what is being read) for the time each exchange keeps
// the line busy.
RelayChannel line_of(const RelayContext& relay) {
    RelayChannel line;
    line.engine = relay.engine;
    line.unit = relay.relay_number;
    line.access_code = relay.access_code;
    line.before_exchange = [] { kit::flush(); };
    return line;
}

bool full_access(const RelayContext& relay) {
    if (relay.access_level == ACCESS_FULL) return true;
    show_error(text::program_text(503));
    return false;
}

}  // namespace

int send_command(RelayContext& relay, CommandRecord& command) {
    if (!full_access(relay)) return 0;
    if (command.confirm == 1 && !confirm_action(command.title, CONFIRM_COMMAND)) return 0;
    // A failed broadcast is told; the command goes out all the same.
    uint16_t result = exchange_command(line_of(relay), command, [](uint16_t r) { show_relay_error(r); });
    if (result == RESULT_OK) return 1;
    show_relay_error(result);
    return 0;
}

int transfer_group(RelayContext& relay, GroupRecord& group, char subcode, const TransferOptions& options) {
    if (options.report) *options.report = {};
    RelayChannel line = line_of(relay);
    ProgressBar bar;
    uint16_t result = 0;
    if (subcode == 'E') {
        if (!full_access(relay)) return 0;
        GroupWriteSteps steps;
        const WriteQuestion* q = options.question;
        steps.confirm = [&] {
            return q ? ask_yes_no(text::device_text(group.title), q->heading, q->lines, q->question) != 0
                     : confirm_action(group.title, CONFIRM_GROUP) != 0;
        };
        steps.broadcast_failed = [](uint16_t r) { show_relay_error(r); };
        steps.progress = [&bar](char op, char sub, uint8_t seq) { step_progress(bar, op, sub, seq); };
        GroupWriteOutcome out = write_group(line, group, steps);
        if (out.stage == GroupWriteOutcome::bad_value) {
            std::string message = text::program_text(MESSAGE_VALUE_NOT_SENDABLE);
            message += ' ';
            message += text::device_text(group.items[out.bad_item].label);
            show_error(message.c_str());
            return 0;
        }
        if (out.stage == GroupWriteOutcome::declined) return 0;
        result = out.result;
    } else {
        result = exchange_group(line, group, subcode);
    }
    if (options.report) *options.report = {relay.engine != nullptr, result};
    if (result == RESULT_OK) return 1;
    if (options.show_failure) show_relay_error(result);
    return 0;
}

uint16_t read_information(RelayContext& relay, InfoRecord& record, char subcode) {
    if (subcode == 'R' && record.confirm == 1 && !confirm_action(record.title, CONFIRM_INFORMATION_CLEAR))
        return 0;
    ProgressBar bar;
    int row, col;
    const char* text = text::program_text(540, &row, &col);
    kit::OwnedWindow progress(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::write_text(progress, row, col, text);
    uint16_t count = 0;
    uint16_t result = exchange_information(line_of(relay), record, subcode, &count,
                                           [&bar](char op, char sub, uint8_t seq) { step_progress(bar, op, sub, seq); });
    kit::hide_window(progress);
    progress.reset();
    if (result != RESULT_OK) {
        show_relay_error(result);
        return 0;
    }
    if (count == 0) show_error(text::program_text(561));
    return count;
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
    RelayChannel line = line_of(relay);
    ProtocolRequest r = relay_request(line, 'A', 'A', &group, group.code, nullptr);
    if (!run_exchange(line, r)) {
        show_relay_error(r.result);
        return 0;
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
