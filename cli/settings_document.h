#pragma once
// The values of a model's settings groups as the shell program hands them about: read from a
// settings file or from the relay, written to a settings file, shown as text, JSON or CSV, and
// built back from JSON or CSV with every value checked by the value rules.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/records.h"
#include "cli/environment.h"

namespace cli {

struct SettingsDocument {
    std::string model;    // the model the values are of (a relay's, or a file's)
    int relay = 0;        // the relay number they were read from; 0 for a file
    std::string source;   // "relay" or the file's path
    std::string read_at;  // UTC time, "2026-12-19T05:43:41Z"
    std::vector<GroupRecord*> groups;         // the model's settings groups (or those chosen)
    std::vector<std::vector<uint8_t>> blocks; // a copy of each group's storage block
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
// Puts the document's blocks into its groups' storage.
void put_into_storage(const SettingsDocument& doc);

// Reads a settings file: its model found in the database, each of that model's settings groups
// read whole. Throws Failure (EXIT_FILE).
SettingsDocument load_settings(const Environment& env, const std::string& path, const std::string& shown_name);
// Writes the document as a settings file (os::save_file). Throws Failure (EXIT_FILE).
void save_settings(const SettingsDocument& doc, const std::string& path, const std::string& shown_name);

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
// Whether a document shows the item: present in the catalogue.
bool item_shown(const GroupRecord& group, size_t index);

// The formats.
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
