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
#include "protocol/exchange_observer.h"
#include "protocol/frame_trace.h"
#include "protocol/line_engine.h"
#include "protocol/relay_exchange.h"
#include "settings/relay_journal.h"

namespace cli {

// Ctrl+C (or another termination signal) as the line engine's stop: the exchange at hand finishes
// the frame it is in, or gives up waiting for a silent relay, and no further frame goes out; the
// exchange then ends as stopped, never as a time-out.
struct InterruptWatch : ExchangeObserver {
    void frame_done(const ExchangeStep&) override {}
    void tick(int) override {}
    bool stop_asked() override;
};

// Whether Ctrl+C (or another termination signal) came.
bool interrupted();
// The Failure of a subcommand that Ctrl+C ended, with what it says of its work ("no file was
// written"), or none.
Failure interruption(const std::string& outcome = "");

struct RelaySession {
    RelaySession();
    RelaySession(const RelaySession&) = delete;
    RelaySession& operator=(const RelaySession&) = delete;
    RelayLink link;
    FrameTrace trace;  // --trace: every frame and event of the line
    std::unique_ptr<LineEngine> engine = std::make_unique<LineEngine>();
    RelayChannel line;
    uint16_t relay_number = 0;
    std::string port_name;  // what was opened, for messages
    std::string port_spec;  // the port as asked for: a port number, a device path, tcp:HOST:PORT
    InterruptWatch interrupt;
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
// The exit status of a failed exchange: EXIT_REFUSED for the relay's own refusal, EXIT_INCOMPLETE
// for a reply that left out items, EXIT_SERVER_CLOSED when the device server closed the
// connection, else EXIT_LINE.
int result_status(uint16_t result);

// The model's groups of a menu kind ('A' settings, 'D' measurements), in selection order.
std::vector<GroupRecord*> offered_groups(const MenuSelection& selection, char menu_kind);
// The groups named by their codes among those offered (all offered when `codes` is empty).
// Throws Failure (EXIT_USAGE) for a code the model does not offer.
std::vector<GroupRecord*> chosen_groups(const std::vector<GroupRecord*>& offered,
                                        const std::vector<std::string>& codes);

// Reads the group from the relay; throws Failure on failure (EXIT_INTERRUPTED after Ctrl+C).
void read_group(RelaySession& session, GroupRecord& group);

// The Failure of an exchange with `group` that ended with `result`: EXIT_INTERRUPTED after Ctrl+C,
// whatever the engine made of it; else its status and reason.
Failure exchange_failure(const GroupRecord& group, uint16_t result);

// The line a session talks on as a file name's part: "COM1" for port 1, "ttyUSB0" for a device
// path, "tcp-192.0.2.10-4001" for a device server; only letters, digits, '.', '_' and '-'.
std::string line_tag(const std::string& port_spec);

}  // namespace cli
