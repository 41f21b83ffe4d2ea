#pragma once
// The subcommands of telvara-cli. Each adds itself, with its options, to the program's command
// line; when the command line chooses it, `run` is set to what it does, which the program calls
// once the environment is settled and whose result is the exit status.
#include <functional>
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

// One item whose value differs between two documents, as the screens show its values.
struct ItemDifference {
    std::string item;   // "P.0"
    std::string label;  // without its unit
    std::string unit;
    std::string was, now;  // the values' texts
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
