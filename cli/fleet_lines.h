#pragma once
// A fleet worked line by line: every serial line at once, each in a worker process of its own,
// and the relays that share one multi-drop line one after another on it. The catalogue's
// storage of a group's values is one per process, so one process a line lets lines run side by
// side without sharing it. A worker sends each relay's result, and whatever lines of output its
// work gives, to the fleet as JSON lines over a pipe; the fleet shows the progress on a terminal
// and hands the results back in the inventory's order.
//
// A termination signal (Ctrl+C) reaches the fleet; it passes it on to every worker once, whose
// line engine gives up the exchange at hand at its next tick, and the relays not yet worked are
// said to be left. Standard output that can no longer be written (its reader has gone) ends the
// run the same way. Work on a fleet only reads from relays: nothing is left half-written.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/environment.h"
#include "cli/fleet_inventory.h"
#include "cli/relay_session.h"

namespace cli {

// What became of one relay.
struct RelayResult {
    std::string name;
    std::string result = "not done";  // "done", "failed" or "not done" (interrupted)
    int status = EXIT_DONE;           // the exit status of a failure (EXIT_LINE, EXIT_REFUSED, EXIT_FILE)
    std::string reason;               // why it failed, in the configured language
    std::string model;                // the relay's model, when it was identified
    std::string read_at;              // UTC time of the read
    double seconds = 0;               // how long the relay's work took
    nlohmann::ordered_json detail = nlohmann::ordered_json::object();  // what the work adds
};

nlohmann::ordered_json result_json(const RelayResult& r, const FleetRelay& relay);

// Hands one line of output (a monitor's values) from a worker to the fleet's standard output.
using FleetOutput = std::function<void(const std::string& line)>;

// The work on one relay, in its line's worker, with `session` open on the relay and identified.
// It fills `result` (done by default when it returns; a Failure it throws makes it failed).
using RelayWork =
    std::function<void(RelaySession& session, const FleetRelay& relay, RelayResult& result, const FleetOutput& output)>;

struct FleetOptions {
    bool progress = false;  // show a progress line on the error output (a terminal)
    long turns = 1;         // times each line goes round its relays (0: until a termination signal)
    int interval_ms = 0;    // pause between two turns of a line
    // Called in the fleet for each result as it arrives (after each turn of a monitor).
    std::function<void(const RelayResult&, const FleetRelay&)> on_result;
};

struct FleetRun {
    std::vector<RelayResult> results;  // one a relay, in the order of `relays`
    bool interrupted = false;          // a termination signal ended the run
};

// Works `relays` (grouped by line_key) with `work`. The options of every relay's session come
// from `common` with the relay's port, speed, stop bits and number.
FleetRun run_fleet(Environment& env, const CommonOptions& common, const std::vector<FleetRelay>& relays,
                   const RelayWork& work, const FleetOptions& options);

}  // namespace cli
