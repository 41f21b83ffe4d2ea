#pragma once
// The values of a model's settings groups as the shell program hands them about: read from a
// settings file or from the relay, written to a settings file, shown as text, JSON or CSV, and
// built back from JSON or CSV with every value checked by the value rules.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/records.h"
#include "catalogue/value_check.h"
#include "cli/environment.h"
#include "os/save_file.h"

namespace cli {

struct SettingsDocument {
    std::string model;                         // the model the values are of (a relay's, or a file's)
    int relay = 0;                             // the relay number they were read from; 0 for a file
    std::string source;                        // "relay" or the file's path
    std::string read_at;                       // UTC time, "2026-12-19T05:43:41Z"
    std::vector<GroupRecord*> groups;          // the model's settings groups (or those chosen)
    std::vector<std::vector<uint8_t>> blocks;  // a copy of each group's storage block
    // The model's settings groups a file of some groups does not hold (those after its last).
    std::vector<GroupRecord*> missing;
    // Items of a group read from the relay whose reply left them out: their values are unknown.
    std::map<const GroupRecord*, std::vector<size_t>> unknown;
    // The block of `group`; empty when the document does not hold it.
    std::span<const uint8_t> block(const GroupRecord& group) const;
};

// The current UTC time as the documents give it.
std::string utc_now();
// The UTC time as a file name's part: "20261219T054341Z".
std::string utc_stamp();
// The current UTC time with milliseconds: "2026-12-19T05:43:41.123Z".
std::string utc_now_ms();

// The model's position (1-based) in the database's list, found as the relay's identification
// finds it; 0 when no model matches.
int find_model(const Environment& env, const std::string& model);

// Whether settings of the two models fit each other (models_compatible).
bool same_model(const std::string& a, const std::string& b);

// The document of the groups' storage as it stands.
SettingsDocument document_of(const std::vector<GroupRecord*>& groups);
// Puts the document's blocks into its groups' storage; a caller holds the blocks on loan
// (catalogue/storage_loan.h) for as long as they hold the document's values.
void put_into_storage(const SettingsDocument& doc);

// Reads a settings file: its model found in the database, and the model's settings groups it
// holds whole. A file of some groups holds the first of them in the model's order (a file read
// of G alone holds G; one of P holds G and P) and ends where a group ends; those it lacks are
// `missing`. A file that ends inside a group, or holds none, is refused. Throws Failure (EXIT_FILE).
SettingsDocument load_settings(const Environment& env, const std::string& path, const std::string& shown_name);
// Writes the document as a settings file (os::save_file; a backup as a new file only). Throws
// Failure (EXIT_FILE).
void save_settings(const SettingsDocument& doc, const std::string& path, const std::string& shown_name,
                   os::SaveMode mode = os::SaveMode::replace);

// One item as every format shows it.
struct ItemText {
    std::string label;  // UTF-8, without its unit
    std::string unit;   // what the label gives in brackets at its end ("A", "x0.1 A"), or ""
    std::string text;   // the value as the screens show it
};
ItemText item_text(const GroupRecord& group, size_t index, std::span<const uint8_t> block);
// The item's value as JSON gives it: numbers as numbers, options by their names, status bits as
// an object of their states, anything else as the screens show it.
nlohmann::ordered_json item_value(const GroupRecord& group, size_t index, std::span<const uint8_t> block);

// One item of a document as every format shows it: a value outside its rule (check_group_rules
// for the document's model) as the file holds it, with its bytes and the rule it breaks, and a
// value left out of the relay's reply as unknown; `fault` then says which.
struct DocumentItem {
    ItemText text;
    std::optional<RuleBreach> fault;
};
DocumentItem document_item(const SettingsDocument& doc, const GroupRecord& group, size_t index);

// A value that breaks its rule named with its group and item: "P.1 Ground pickup (x0.1 A): 0
// (0x0000) below its rule 2 / 60" (UTF-8), the value as `block` holds it (empty: the storage).
std::string named_rule_fault(const RuleFault& fault, const std::string& model, std::span<const uint8_t> block = {});
// Every value of the document's groups that a write would send and that breaks its rule, named,
// in group and item order. Empty when every value stands.
std::vector<std::string> rule_fault_lines(const SettingsDocument& doc);

// The items a read of the relay left out, group by group ("Protection settings (P): the relay's
// reply left out P.1 Ground pickup (x0.1 A), ..."); empty when the read is complete.
std::vector<std::string> left_out_lines(const SettingsDocument& doc);
// The Failure (EXIT_INCOMPLETE) of a read that left items out, with what it means for the
// subcommand's work ("no file was written"), each group's items named.
Failure incomplete_read(const SettingsDocument& doc, const std::string& outcome);
// Whether a document shows the item: present in the catalogue.
bool item_shown(const GroupRecord& group, size_t index);

// "General settings (G), Protection settings (P)"
std::string group_titles(const std::vector<GroupRecord*>& groups);

// The formats: the groups the document holds, and those a file of some groups lacks.
nlohmann::ordered_json settings_json(const SettingsDocument& doc);
std::string settings_csv(const SettingsDocument& doc);
std::string settings_text(const SettingsDocument& doc);

// Builds a document from JSON or CSV (`format` "json" or "csv") of the model named in it or by
// `model` (which wins). Every value is checked by its rule for the model, with the reasons of the
// settings form; every failing item is named in the Failure (EXIT_FILE), and nothing is built.
// `notes` receives the values moved to the relay's step.
SettingsDocument import_settings(const Environment& env, const std::string& format, const std::string& bytes,
                                 const std::string& model, std::vector<std::string>* notes = nullptr);

// The largest JSON or CSV file import reads.
constexpr size_t MAX_IMPORT_FILE = 1 << 20;

// The same from the file at `path` (read through the data-file reader); `shown_name` names it
// in messages. Throws Failure (EXIT_FILE).
SettingsDocument import_file(const Environment& env, const std::string& format, const std::string& path,
                             const std::string& shown_name, const std::string& model,
                             std::vector<std::string>* notes = nullptr);

}  // namespace cli
