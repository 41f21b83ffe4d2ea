#pragma once
// The exchanges with one relay as every front end makes them, without a screen: a group read
// or written, information records read or cleared, a command sent, and the access-code broadcast
// that goes ahead of writes and commands, in that order and with those waits. The screens
// (relay/relay_operations.h) put the access rights, their questions, the exchange window and the
// failure messages around them; the shell program puts its own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/value_check.h"
#include "catalogue/value_origins.h"
#include "protocol/journal.h"
#include "protocol/line_engine.h"
#include "protocol/operations.h"
#include "protocol/request.h"

// Ticks waited after the access-code broadcast: before a settings write, before another command.
constexpr unsigned ACCESS_CODE_WAIT_WRITE = 15;
constexpr unsigned ACCESS_CODE_WAIT_COMMAND = 5;

// The relay an exchange is addressed to, and what goes around each exchange.
struct RelayChannel {
    LineEngine* engine = nullptr;  // the line; nullptr offline (every exchange fails at once)
    uint16_t unit = 0;             // the relay number
    // The full-access word, NUL-terminated (at most 7 characters): the access code broadcast.
    const char* access_code = "";
    // Called before each request goes on the line (a screen shows itself as it stands).
    std::function<void()> before_exchange;
    // The journal of every write (a group, a command but the access code, a clear); nullptr: none.
    // A write whose opening entry it cannot write is not sent.
    WriteJournal* journal = nullptr;
};

// The result of a command or a clear the journal could not take: nothing was sent. It is one
// of the engine's local results (above 255, as RESULT_STOPPED and RESULT_INCOMPLETE) and none of
// theirs.
constexpr uint16_t RESULT_NOT_JOURNALLED = 258;
static_assert(RESULT_NOT_JOURNALLED != RESULT_STOPPED && RESULT_NOT_JOURNALLED != RESULT_INCOMPLETE);

// A request of `operation` for `record` to the relay, with the record's code and `mask` (or none)
// as its prefix.
ProtocolRequest relay_request(const RelayChannel& line, char operation, char subcode, RequestRecord record, char code,
                              const uint8_t* mask);

// Runs the request: true when the relay took it (result RESULT_OK). Without a line (offline, or a
// port that did not open) it fails at once with LINK_NO_PORT: nothing was sent.
bool run_exchange(const RelayChannel& line, ProtocolRequest& request);

// Whether the exchange at hand must stop: the run must end, or the engine's observer asked.
bool stop_asked(const RelayChannel& line);

// Waits out `n` tick boundaries with the line's queue sent first, each tick told to the engine's
// observer; a run that must end, or a stop the observer asked, ends the wait at the next boundary.
void wait_line_ticks(const RelayChannel& line, unsigned n);

// Broadcasts the access code (the family's access-code command with the line's access word) to
// every relay on the line. The result code.
uint16_t broadcast_access_code(const RelayChannel& line);

// Sends the command: the access code first (but for the access-code command itself) and
// ACCESS_CODE_WAIT_COMMAND ticks, then the command. The result code (RESULT_STOPPED when the
// observer asked to stop during the wait, or the run must end: the command did not go out;
// RESULT_NOT_JOURNALLED).
uint16_t exchange_command(const RelayChannel& line, CommandRecord& command,
                          const std::function<void(uint16_t)>& broadcast_failed = {});

// Reads ('L') the group, or writes ('E') it plainly (no check, no broadcast: see write_group). The
// result code; the engine's observer, when there is one, is told each frame. A read whose reply
// left out items asked for ends with RESULT_INCOMPLETE, the items it carried taken, and names
// the others in `left_out` (when given; emptied otherwise).
uint16_t exchange_group(const RelayChannel& line, GroupRecord& group, char subcode,
                        std::vector<size_t>* left_out = nullptr);

// Reads ('L') or clears ('R', journalled) the relay's records of the kind. The result code (a clear
// the relay answers with a status other than 0 ends with that status); `count` receives the
// number of records stored (0 for a clear and on failure).
uint16_t exchange_information(const RelayChannel& line, InfoRecord& record, char subcode, uint16_t* count);

// The write of a group: first every value it sends is checked by its rule for the model and for a
// relay form, and must be known (check_group_rules; any fault: nothing is sent, not even the
// question); then a group that asks for confirmation is confirmed, the journal's opening entry
// written (none: nothing is sent, stage not_journalled), the access code broadcast and
// ACCESS_CODE_WAIT_WRITE ticks waited; then the group goes out. A stop the engine's observer asks
// during the wait, or a run that must end, sends nothing of the group (result RESULT_STOPPED, not
// on the line).
struct GroupWriteSteps {
    std::function<bool()> confirm;                   // none: confirmed
    std::function<void(uint16_t)> broadcast_failed;  // told the result of a failed broadcast
    const char* model = nullptr;                     // the model whose rules apply (nullptr: the first)
    const ValueOrigins* origins = nullptr;           // what is known of the values (nullptr: all of them)
};
struct GroupWriteOutcome {
    enum Stage { bad_value, declined, not_journalled, sent } stage = sent;
    std::vector<RuleFault> bad_values;  // bad_value: every value that does not stand, in item order
    size_t bad_item = 0;                // bad_value: the first of them
    bool on_line = false;               // the group's own request went on the line (a port was there)
    uint16_t result = 0;                // sent: the result code
    bool ok() const { return stage == sent && result == 0; }
};
GroupWriteOutcome write_group(const RelayChannel& line, GroupRecord& group, const GroupWriteSteps& steps = {});
