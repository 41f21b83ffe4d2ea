#pragma once
// Settings files, as bytes: the values of all settings groups of the model in one file "ajs\NAME", behind
// a 48-byte header that names the product and the model. Files are loaded only when their model
// matches the model of the run by the wildcard rule of models_compatible.
//
// The file: bytes 0 to 14 the product title with a terminator; bytes 15 to 47 the model name (at
// most 16 characters) with a terminator; from byte 48 one copy of each settings group's storage
// block, `size` bytes each, in the order of the model's settings groups. Numbers are
// little-endian, as the storage blocks hold them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"
#include "catalogue/rule_for_model.h"

constexpr size_t SETTINGS_HEADER_SIZE = 48;
constexpr size_t SETTINGS_MODEL_OFFSET = 15;
// A file name of at most 12 characters and its terminator.
constexpr size_t FILE_NAME_BYTES = 13;

using ModelNameCopy = char[MODEL_NAME_SIZE];
using FileName = char[FILE_NAME_BYTES];

// What the settings files keep for the whole run: the current file name (empty at the start; set
// by choosing a file to load and by the name dialog before a save, and proposed by the next
// dialog) and the one header buffer of loads and saves (a save keeps what a load left in it
// beyond the two terminators). A reset is `files = {}`.
struct SettingsFiles {
    FileName current_name = {};
    uint8_t header[SETTINGS_HEADER_SIZE] = {};
};

// How a load ended.
enum class SettingsLoad {
    loaded,        // every group read
    cannot_open,   // no such file, not a regular file, or an unsafe name
    short_header,  // shorter than its header: no group changed
    wrong_model,   // the model does not match: no group changed
    short_file,    // ended inside a group: the groups before it hold the file's values
};

// Loads `bytes` (a file's content) into `groups`, in order, when the file's model matches `model`
// (same_model; `file_model` receives the file's model as the file has it).
// A group the file does not hold whole keeps its own values. The header goes into
// `files.header` once it was read whole.
// `groups_read`, when given, receives the number of groups the file held whole.
SettingsLoad read_settings(SettingsFiles& files, const std::vector<uint8_t>& bytes, ModelNameCopy& model,
                           ModelNameCopy& file_model, const std::vector<GroupRecord*>& groups,
                           size_t* groups_read = nullptr);

// How a load went, for the line that tells it: the outcome, the groups read whole (the first
// ones), and whether the group after them was begun (short) or not there at all (missing).
struct SettingsLoadReport {
    SettingsLoad outcome = SettingsLoad::cannot_open;
    size_t groups_read = 0;
    bool next_group_short = false;
};

// The bytes of a settings file for `model` and `groups`: the header (put into `files.header`,
// which keeps what a load left beyond the two terminators) and the groups' storage blocks.
std::vector<uint8_t> settings_file_bytes(SettingsFiles& files, const char* model,
                                         const std::vector<GroupRecord*>& groups);
// The bytes a settings file of `groups` holds: the header and their blocks.
size_t settings_file_size(const std::vector<GroupRecord*>& groups);

// Whether two model names match: characters 0 to 3, 5 and 7 must agree. Both copies are altered:
// '*' at positions 4 and 6 and seven '*' from position 8 on. 1 when they match, 0 when not.
int models_compatible(ModelNameCopy& a, ModelNameCopy& b);
// The same rule on copies: both names stay as they are, so that a message can name either in
// full ("KVX1201A", not the "KVX1*0*A*******" the rule works on).
bool same_model(const ModelNameCopy& a, const ModelNameCopy& b);

// The directory and extension of settings files.
inline constexpr const char* SETTINGS_DIRECTORY = "ajs\\";
inline constexpr const char* SETTINGS_EXTENSION = ".AJS";
inline constexpr const char* SETTINGS_PATTERN = "ajs\\*.ajs";
