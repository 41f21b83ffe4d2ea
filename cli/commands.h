#pragma once
// The subcommands of telvara-cli. Each is a named function over the options every subcommand
// takes and a struct of its own, called once the environment is settled; its result is the exit
// status, and it throws Failure. Each add_* adds its subcommand, with its options bound to the
// struct, to the program's command line; when the command line chooses it, `run` is set to call
// the function.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/environment.h"
#include "cli/relay_session.h"
#include "cli/settings_document.h"

namespace cli {

using Runner = std::function<int(Environment&)>;

// identify: the relay's identification, the model it matches and what it offers.
struct IdentifyOptions {
    std::string format = "text";  // text or json
};
int run_identify(Environment& env, const CommonOptions& common, const IdentifyOptions& o);

// read: the relay's settings groups into a settings file.
struct ReadOptions {
    std::vector<std::string> groups;  // group codes (default all)
    std::string out;                  // the settings file to write
};
int run_read(Environment& env, const CommonOptions& common, const ReadOptions& o);

// show: a settings file's values, or the relay's (without a file).
struct ShowOptions {
    std::string file;                 // the settings file; empty: the relay
    std::vector<std::string> groups;  // group codes (from the relay also measurements)
    std::string format = "text";      // text, json or csv
    std::string out;                  // the file to write; empty: standard output
};
int run_show(Environment& env, const CommonOptions& common, const ShowOptions& o);

// import: a settings file from JSON or CSV, every value checked.
struct ImportOptions {
    std::string format = "json";  // json or csv
    std::string in;               // the JSON or CSV file
    std::string out;              // the settings file to write
    std::string model;            // the model; empty: the one the file names
};
int run_import(Environment& env, const ImportOptions& o);

// diff: two settings files, or one and the relay.
struct DiffOptions {
    std::vector<std::string> files;   // one or two settings files
    std::vector<std::string> ignore;  // items left out ("P.3")
    std::string format = "text";      // text or json
};
int run_diff(Environment& env, const CommonOptions& common, const DiffOptions& o);

// write: a settings file to the relay, with a backup first and a read-back after.
struct WriteOptions {
    std::string in;                   // the settings file to write
    std::vector<std::string> groups;  // group codes (default every group the file holds)
    bool yes = false;                 // write without asking
    bool force = false;               // write the groups whose values the relay already holds too
    std::string backup;               // the backup's name; empty: one made of the relay and the time
    bool no_backup = false;
    std::string format = "text";  // text or json (the outcome as one object)
};
int run_write(Environment& env, const CommonOptions& common, const WriteOptions& o);

// monitor: a measurement group read again and again, one line a turn.
struct MonitorOptions {
    std::string group = "D";      // D or R
    int interval = 1000;          // milliseconds between turns
    long count = 0;               // turns (0: until a termination signal)
    std::string format = "text";  // text, json or csv
};
int run_monitor(Environment& env, const CommonOptions& common, const MonitorOptions& o);

// records: the relay's information records of a kind, or cleared.
struct RecordsOptions {
    std::string kind;             // the kind's code; empty: the model's first
    std::string format = "text";  // text, json or csv
    bool clear = false;
};
int run_records(Environment& env, const CommonOptions& common, const RecordsOptions& o);

// fleet backup, check and monitor: many relays of an inventory at once.
struct FleetBackupOptions {
    std::string inventory;  // the inventory (CSV)
    std::string into;       // the directory of the files
    std::string json;       // the run's result as JSON; empty: none
    std::string metrics;    // the fleet's state in Prometheus' text format; empty: none
};
int run_fleet_backup(Environment& env, const CommonOptions& common, const FleetBackupOptions& o);
struct FleetCheckOptions {
    std::string inventory;
    std::string baseline;  // the directory of the baseline files
    std::string json;
    std::string metrics;
};
int run_fleet_check(Environment& env, const CommonOptions& common, const FleetCheckOptions& o);
struct FleetMonitorOptions {
    std::string inventory;
    int interval = 1000;          // milliseconds between two turns of a line
    long count = 0;               // turns (0: until a termination signal)
    std::string group = "D";      // D or R
    std::string format = "json";  // json or influx
    std::string metrics;
};
int run_fleet_monitor(Environment& env, const CommonOptions& common, const FleetMonitorOptions& o);

// journal: the writes to relays (of --relay, when given), and journal verify: its chain checked.
struct JournalOptions {
    std::string since;            // only writes since this UTC date or time
    std::string format = "text";  // text or json
};
int run_journal(Environment& env, const CommonOptions& common, const JournalOptions& o);
int run_journal_verify(Environment& env);

// sheet: the settings of a file, or of the relay (without a file), as a record to sign.
struct SheetOptions {
    std::string file;             // the settings file; empty: the relay
    std::string curve;            // a curve file whose curve the sheet plots; empty: none
    std::string format = "html";  // html or text
    std::string out;              // the file to write; empty: standard output
    bool print = false;           // the text sheet to the suite's printer
};
int run_sheet(Environment& env, const CommonOptions& common, const SheetOptions& o);

void add_identify(CLI::App& app, CommonOptions& common, Runner& run);
void add_read(CLI::App& app, CommonOptions& common, Runner& run);
void add_show(CLI::App& app, CommonOptions& common, Runner& run);
void add_import(CLI::App& app, CommonOptions& common, Runner& run);
void add_diff(CLI::App& app, CommonOptions& common, Runner& run);
void add_write(CLI::App& app, CommonOptions& common, Runner& run);
void add_monitor(CLI::App& app, CommonOptions& common, Runner& run);
void add_records(CLI::App& app, CommonOptions& common, Runner& run);
void add_fleet(CLI::App& app, CommonOptions& common, Runner& run);
void add_journal(CLI::App& app, CommonOptions& common, Runner& run);
void add_sheet(CLI::App& app, CommonOptions& common, Runner& run);

// Sets `run` to `command` once the command line chooses `sub` (its options are filled then).
inline void run_when_chosen(CLI::App* sub, Runner& run, Runner command) {
    sub->callback([&run, command = std::move(command)] { run = command; });
}

// "The journal cannot be written: nothing sent: <reason>".
std::string journal_fault_text(const journal::AppendFault& fault);

// The output formats a subcommand takes, checked by the command line.
inline CLI::IsMember formats(std::vector<std::string> names) { return CLI::IsMember(std::move(names)); }

// Whether a file name the user gave means standard output: "-", /dev/stdout or /dev/fd/1.
bool is_standard_output(const std::string& path);
// Writes `bytes` to standard output; throws Failure (EXIT_FILE) when it cannot be written.
void put_standard_output(std::string_view bytes);

// Writes `text` to standard output when `path` is empty or names it, else to the file `path`
// (made absolute) through the one save.
void put_output(const Environment& env, const std::string& path, const std::string& text);

// Writes `text` to the file `path` through the one save (to standard output when either name
// means it); `shown_name` names it in the failure (EXIT_FILE), which gives the system's reason.
void save_text(const std::string& path, const std::string& shown_name, const std::string& text);

// The relay's settings groups named by their codes (all the model offers when none are) read into
// a document; a settings file holds the model's groups in their order, so the groups before the
// last one named are read too.
// A reply that leaves out items marks them unknown in the document (whose `unknown` is then not
// empty); any other failure throws Failure.
SettingsDocument read_settings_from_relay(RelaySession& session, const std::vector<std::string>& codes);
// The same for the groups given.
SettingsDocument read_groups_from_relay(RelaySession& session, const std::vector<GroupRecord*>& groups);
// Throws Failure (EXIT_REFUSED, "<a> / <b>: " and why) unless the two models are the same.
void require_same_model(const std::string& a, const std::string& b);
// What the relay holds of the groups `file` holds, to compare with it. Throws Failure: EXIT_REFUSED
// for a relay of another model, EXIT_INCOMPLETE (nothing compared) for a reply that left items out.
SettingsDocument settings_to_compare(RelaySession& session, const SettingsDocument& file);
// Throws Failure (EXIT_INCOMPLETE, "no file was written", the items named) for a read whose reply
// left items out: what is made of a read holds only values the relay gave.
void refuse_incomplete_read(const SettingsDocument& doc);

// One item whose value differs between two documents, as the screens show its values.
struct ItemDifference {
    std::string item;   // "P.0"
    std::string label;  // without its unit
    std::string unit;
    std::string was, now;                         // the values' texts
    nlohmann::ordered_json was_value, now_value;  // the values as JSON gives them (numbers as numbers)
};
// The items of the groups both documents hold whose values differ, but those of `ignore`.
std::vector<ItemDifference> item_differences(const SettingsDocument& a, const SettingsDocument& b,
                                             const std::set<std::string>& ignore);
// "P.0 Phase pickup (A): 15.00 -> 20.50"
std::string difference_line(const ItemDifference& d);
// {"item": "P.0", "label": ..., "unit": "A", <old>: 15.0, "now": 20.5, <old>_text: "15.00",
// "now_text": "20.50"}, `old` naming the first value ("was", or a check's "baseline").
nlohmann::ordered_json difference_json(const ItemDifference& d, const std::string& old = "was");
// The items of the groups a document holds, as --ignore names them ("P.3"); throws Failure
// (EXIT_USAGE) for a name among `names` that is none of them, naming those it knows.
void check_item_names(const SettingsDocument& doc, const std::vector<std::string>& names);

// The document in a format: "text", "json" or "csv".
std::string formatted(const SettingsDocument& doc, const std::string& format);

}  // namespace cli
