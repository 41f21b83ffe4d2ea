#pragma once
// The relay a subcommand talks to: its port opened as --port names it (a port number of the
// suite, a device path, a TCP device server) at the configured or given speed and stop bits, one
// line engine on it, the relay number, and the model the relay's identification matches in the
// model database with what that model offers.
#include <memory>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "cli/environment.h"
#include "link/relay_link.h"
#include "model/menu_selection.h"
#include "protocol/frame_trace.h"
#include "protocol/line_engine.h"
#include "protocol/relay_exchange.h"
#include "settings/relay_journal.h"

namespace cli {

struct RelaySession {
    RelayLink link;
    FrameTrace trace;  // --trace: every frame and event of the line
    std::unique_ptr<LineEngine> engine = std::make_unique<LineEngine>();
    RelayChannel line;
    uint16_t relay_number = 0;
    std::string port_name;       // what was opened, for messages
    char identification[25] = {};
    char model[MODEL_NAME_SIZE] = {};  // the relay's model, from its identification
    int model_position = 0;            // 1-based in the database's list
    MenuSelection selection;
    // The journal of the writes to the relay identified (the line's journal).
    JournalLine journal_line;
    std::unique_ptr<RelayJournal> journal;
    Environment* env = nullptr;  // of the run, once the line is open: told of a trace that failed
    ~RelaySession();
};

// Closes the session's trace. Empty when it was written whole (or there is none); otherwise the
// sentence that says it was not ("The frame trace cannot be written: FILE: reason").
std::string close_trace(RelaySession& session);

// Opens the port and identifies the relay (group "D" item 0) against the model database. Throws
// Failure: EXIT_USAGE without a relay number, EXIT_LINE when the port does not open or the relay
// does not answer (with the reason), EXIT_REFUSED when no model of the database matches.
void open_session(RelaySession& session, Environment& env, const CommonOptions& options);
// The same in two steps, for relays that share one line: the port (and the trace) as the
// options name it, then the relay `relay` on the line the session's engine talks through.
void open_line(RelaySession& session, Environment& env, const CommonOptions& options);
void identify_relay(RelaySession& session, Environment& env, int relay);

// The reason for a failed exchange's result code, in words (program messages).
std::string result_text(uint16_t result);
// The exit status of a failed exchange: EXIT_REFUSED for the relay's own refusal, else EXIT_LINE.
int result_status(uint16_t result);

// The model's groups of a menu kind ('A' settings, 'D' measurements), in selection order.
std::vector<GroupRecord*> offered_groups(const MenuSelection& selection, char menu_kind);
// The groups named by their codes among those offered (all offered when `codes` is empty).
// Throws Failure (EXIT_USAGE) for a code the model does not offer.
std::vector<GroupRecord*> chosen_groups(const std::vector<GroupRecord*>& offered, const std::vector<std::string>& codes);

// Reads the group from the relay; throws Failure on failure.
void read_group(RelaySession& session, GroupRecord& group);

}  // namespace cli
