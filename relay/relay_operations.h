#pragma once
// The calls with which every screen talks to the relay: read or write a group, make a settings
// group the active one, read or clear information records, send a command. Each checks the access
// level where it changes the relay, asks the operator where the record wants it, broadcasts the
// access code ahead of writes and commands, and shows the message of any failure.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "protocol/relay_context.h"
#include "protocol/relay_exchange.h"
#include "relay/exchange_progress.h"
#include "screen/relay_screens.h"
#include "settings/write_check.h"

// How a transfer went, beyond success: whether its own request went on the line (a write that
// failed after its frames went out may still have been stored), and the result of that request.
struct TransferReport {
    bool sent = false;
    uint16_t result = 0;
    std::vector<size_t> left_out;  // a read that ended RESULT_INCOMPLETE: the items its reply left out
    ExchangeStep step;             // how far the exchange came: frames and bytes, sent or received
};

struct TransferOptions {
    // A write of a group that asks for confirmation asks this question (the list window under
    // the group's title) in place of the plain yes/no question.
    const WriteQuestion* question = nullptr;
    // A failure shows its message (false: the caller tells it).
    bool show_failure = true;
    TransferReport* report = nullptr;
    // What the exchange window says while the line is busy, in place of "Reading <group title>"
    // and "from relay N on COM<P>" (empty: those).
    std::string what, where;
    // The window opens only once the relay has been silent for a while (a screen that reads
    // again and again, the monitor, keeps its values in sight while the relay answers).
    bool progress_when_silent = false;
    // Any key stops the exchange at once (at a frame boundary, or in the wait for a reply), and is
    // left for the caller: RESULT_STOPPED.
    bool stop_on_key = false;
    // A write checks every value by the rules of `model` and refuses values `origins` does not
    // know (nullptr: every value is taken as known).
    const char* model = nullptr;
    const ValueOrigins* origins = nullptr;
};

// Reads ('L') or writes ('E') the group. 1 on success, 0 otherwise (after its message). A write
// with any value that does not stand by its rule, has no relay form or is not known sends nothing
// and lists every such value with its value and rule (and what to do about a value not known). A
// read whose reply left out items asked for takes the items it carried and names the others.
int transfer_group(RelayContext& relay, GroupRecord& group, char subcode, const TransferOptions& options = {});
// Makes the group the relay's active settings group and exchanges it with the active slot, the
// group among `offered` (the model's settings groups) of the same title whose state is 'A'.
int swap_active_group(RelayContext& relay, GroupRecord& group, std::span<GroupRecord* const> offered);
// Reads ('L') or clears ('R') the relay's records of the kind: the number of records stored, 0 on
// failure.
uint16_t read_information(RelayContext& relay, InfoRecord& record, char subcode);
// Sends the command. 1 on success, 0 otherwise.
int send_command(RelayContext& relay, CommandRecord& command);

// Shows the message of a failed exchange's result: a link failure with the relay, the port, its
// device and speed under it; a stop asked with Esc with what became of it (`progress`: how far it
// came; for a write, the frames that went out and stand).
// The exchange's window goes first.
void show_exchange_failure(const RelayContext& relay, uint16_t result, ExchangeProgress* progress = nullptr);

// The labels of the group's items, ", " between them.
std::string item_labels(const GroupRecord& group, const std::vector<size_t>& items);
