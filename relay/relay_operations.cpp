#include "relay/relay_operations.h"
#include "protocol/failure_messages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kit/screen.h"
#include "message_names.h"
#include "protocol/line_description.h"
#include "protocol/operations.h"
#include "protocol/relay_exchange.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace {

// The line of the relay addressed: the terminal shows the screen as it stands now (a question
// answered and gone, a window that says what is being read) for the time each exchange keeps
// the line busy.
RelayChannel line_of(const RelayContext& relay) {
    RelayChannel line;
    line.engine = relay.engine;
    line.unit = relay.relay_number;
    line.access_code = relay.access_code;
    line.journal = relay.journal;
    line.before_exchange = [] { kit::flush(); };
    return line;
}

// "Reading <title>" and the like.
std::string exchange_text(uint16_t verb, uint16_t title) {
    return std::string(text::program_text(verb)) + text::device_text(title);
}

// A write the journal could not take: nothing was sent, and why.
void show_not_journalled(const RelayContext& relay) {
    std::string reason = relay.journal ? text::utf8_to_cp437(relay.journal->fault.reason) : std::string();
    std::vector<std::string> lines;
    for (size_t at = 0; at < reason.size() && lines.size() < 4; at += ERROR_TEXT_WIDTH)
        lines.push_back(reason.substr(at, ERROR_TEXT_WIDTH));
    show_error(text::program_text(msg::NOT_JOURNALLED), lines);
}

bool full_access(const RelayContext& relay) {
    if (relay.access_level == ACCESS_FULL) return true;
    show_error(text::program_text(msg::ACCESS_DENIED));
    return false;
}

}  // namespace

int send_command(RelayContext& relay, CommandRecord& command) {
    if (!full_access(relay)) return 0;
    if (command.confirm == 1 && !confirm_action(command.title, CONFIRM_COMMAND)) return 0;
    ExchangeProgress progress(relay, exchange_text(msg::SENDING, command.title), relay_on_line(relay, true));
    // A failed broadcast is told; the command goes out all the same.
    uint16_t result = exchange_command(line_of(relay), command, [](uint16_t r) { show_relay_error(r); });
    if (result == RESULT_OK) return 1;
    show_exchange_failure(relay, result, &progress);
    return 0;
}

int transfer_group(RelayContext& relay, GroupRecord& group, char subcode, const TransferOptions& options) {
    bool write = subcode == 'E';
    if (options.report) *options.report = {};
    if (write && !full_access(relay)) return 0;
    RelayChannel line = line_of(relay);
    // The window is made once the question is answered: it says what goes on the line.
    std::unique_ptr<ExchangeProgress> progress;
    auto start_progress = [&] {
        progress = std::make_unique<ExchangeProgress>(
            relay,
            options.what.empty() ? exchange_text(write ? msg::WRITING : msg::READING, group.title) : options.what,
            options.where.empty() ? relay_on_line(relay, write) : options.where);
        progress->set_when_silent(options.progress_when_silent);
        progress->set_stop_on_key(options.stop_on_key);
    };
    uint16_t result = 0;
    bool on_line = relay.engine != nullptr;
    std::vector<size_t> left_out;
    if (write) {
        GroupWriteSteps steps;
        const WriteQuestion* q = options.question;
        steps.confirm = [&] {
            bool yes = q ? ask_yes_no(text::device_text(group.title), q->heading, q->lines, q->question) != 0
                         : confirm_action(group.title, CONFIRM_GROUP) != 0;
            if (yes) start_progress();
            return yes;
        };
        steps.broadcast_failed = [](uint16_t r) { show_relay_error(r); };
        steps.model = options.model;
        steps.origins = options.origins;
        // A group that asks no question has its window before it goes out.
        if (group.confirm != 1) start_progress();
        GroupWriteOutcome out = write_group(line, group, steps);
        if (out.stage == GroupWriteOutcome::bad_value) {
            std::vector<std::string> lines;
            // Each value on two lines, so that the list window shows them whole: the item, then
            // its value and why it does not stand.
            for (const RuleFault& f : out.bad_values) {
                lines.push_back(item_labels(group, {f.item}) + ":");
                lines.push_back("  " + rule_fault_text(f, options.model));
            }
            show_line_list(text::device_text(group.title), text::program_text(msg::VALUES_DO_NOT_STAND), lines, {});
            return 0;
        }
        if (out.stage == GroupWriteOutcome::declined) return 0;
        if (out.stage == GroupWriteOutcome::not_journalled) {
            if (progress) progress->finish();
            show_not_journalled(relay);
            return 0;
        }
        result = out.result;
        // Not on the line when stopped before the group went out: nothing of it was sent.
        on_line = out.on_line;
    } else {
        start_progress();
        result = exchange_group(line, group, subcode, &left_out);
    }
    if (options.report) *options.report = {on_line, result, left_out, progress ? progress->step() : ExchangeStep{}};
    if (result == RESULT_OK) return 1;
    if (!options.show_failure) return 0;
    if (result == RESULT_INCOMPLETE) {
        if (progress) progress->finish();
        std::string named = text::program_text(msg::REPLY_LEFT_OUT) + item_labels(group, left_out);
        show_error(text::program_text(relay_error_message(result)), named.c_str());
    } else {
        show_exchange_failure(relay, result, progress.get());
    }
    return 0;
}

std::string item_labels(const GroupRecord& group, const std::vector<size_t>& items) {
    std::string out;
    for (size_t i : items) {
        if (i >= group.item_count) continue;
        std::string label = text::device_text(group.items[i].label);
        while (!label.empty() && label.back() == ' ') label.pop_back();
        out += (out.empty() ? "" : ", ") + label;
    }
    return out;
}

uint16_t read_information(RelayContext& relay, InfoRecord& record, char subcode) {
    if (subcode == 'R' && record.confirm == 1 && !confirm_action(record.title, CONFIRM_INFORMATION_CLEAR)) return 0;
    uint16_t count = 0;
    {
        ExchangeProgress progress(relay, exchange_text(subcode == 'R' ? msg::CLEARING : msg::READING, record.title),
                                  relay_on_line(relay, subcode == 'R'));
        uint16_t result = exchange_information(line_of(relay), record, subcode, &count);
        if (result != RESULT_OK) {
            show_exchange_failure(relay, result, &progress);
            return 0;
        }
    }
    if (count == 0) show_error(text::program_text(msg::NO_RECORDS_OF_KIND));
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
        show_error(text::program_text(msg::NO_MEMORY));
        return 0;
    }
    RelayChannel line = line_of(relay);
    ProtocolRequest r = relay_request(line, 'A', 'A', &group, group.code, nullptr);
    {
        ExchangeProgress progress(relay, exchange_text(msg::WRITING, group.title), relay_on_line(relay, true));
        if (!run_exchange(line, r)) {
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
    if (result == RESULT_NOT_JOURNALLED) {
        show_not_journalled(relay);
        return;
    }
    if (result == RESULT_STOPPED) {
        unsigned sent = progress ? progress->frames_sent() : 0;
        if (progress && progress->step().sending && sent > 0) {
            std::string text = text::program_text(msg::STOPPED_SENT) + std::to_string(sent);
            unsigned total = progress->step().frames_total;
            if (total > 0) text += text::program_text(msg::OF) + std::to_string(total);
            show_notice(text.c_str(), {text::program_text(msg::SENT_STANDS)});
        } else {
            show_notice(text::program_text(msg::STOPPED));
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
