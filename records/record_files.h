#pragma once
// Record files, as bytes: the information records held for one record kind, saved as text lines behind a
// 48-byte header and loaded back later (to look at a relay's records away from it). Each record
// kind keeps its files in a directory of its own named after its extension ("SUC\ABC.SUC"),
// under the current directory; the directory is found whatever the case of its name, and it is
// never created.
//
// The header (numbers little-endian): bytes 0 to 7 "SUBESTA" and a NUL; 8 to 9 the family; 10 to
// 11 the relay number when the file was written; 12 to 28 the model (at most 16 characters and a
// NUL); 29 to 47 a second text (at most 18 characters and a NUL), not read back. Then one line
// per record: " ,FAMILY,RELAY," and the record's fields, each followed by a comma, ended by a
// line feed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "settings/settings_files.h"

constexpr size_t RECORD_HEADER_SIZE = 48;
// What a load reads first: the header and the blank and comma that open the first line.
constexpr size_t RECORD_HEADER_READ = 50;
constexpr size_t RECORD_MAGIC_BYTES = 8;
constexpr size_t RECORD_FAMILY_OFFSET = 8;
constexpr size_t RECORD_RELAY_OFFSET = 10;
constexpr size_t RECORD_MODEL_OFFSET = 12;
constexpr size_t RECORD_SECOND_TEXT_OFFSET = 29;
constexpr size_t RECORD_FILE_NAME_BYTES = 66;
// A record line is read as at most this many characters; the rest of a longer line is passed over.
constexpr size_t RECORD_LINE_MAX = 299;
// Fields of one line that are read; those after them are passed over.
constexpr size_t RECORD_FIELDS_MAX = 100;

inline constexpr const char RECORD_MAGIC[RECORD_MAGIC_BYTES] = "SUBESTA";

// The file extension of each record kind 0 to 13: ".AJS", " ", ".SUC", ".COR", ".OSC", "", "",
// ".POT", "", ".EVE", "", "", ".REP", ".REP".
extern const char* const RECORD_EXTENSIONS[14];
// The extension of `record_kind` ("" beyond the table).
const char* record_extension(uint16_t record_kind);
// The directory of its files: the extension without its dot; "" for a kind that has no record
// files (an extension that is not a dot and a name).
std::string record_directory(uint16_t record_kind);

// What record files keep for the whole run: the name of the last file saved or loaded (proposed
// by the next save) and the first 50 bytes of the last file loaded, where a save also builds its
// header. A reset is `files = {}`.
struct RecordFiles {
    char record_file_name[RECORD_FILE_NAME_BYTES] = {};
    uint8_t record_header[RECORD_HEADER_READ] = {};
};

// The bytes of a record file of the first n records held in `kind`, for `relay` and `model`; the
// header is built in `files.record_header`.
std::vector<uint8_t> record_file_bytes(RecordFiles& files, const InfoRecord& kind, uint16_t n, uint16_t relay,
                                       const char* model);

// How reading a record file ended.
enum class RecordLoad {
    loaded,       // `count` records stored (0 when the file holds no record line)
    short_file,   // fewer than 50 bytes: nothing changed
    wrong_model,  // written for a model that does not match: nothing changed
    unreachable,  // written for a relay the line cannot address (above 255): nothing changed
};

// Reads a record file's bytes into `kind`'s storage when its model matches `model` (characters 0
// to 3 and 7 must agree; `file_model` receives the file's model as the file has it). `relay` receives the file's relay
// number; a file of a relay the line cannot address is refused before anything is stored. On a load the 50 first bytes
// go into `files.record_header` and `count` receives the number of records stored (at most max_records). A line longer
// than RECORD_LINE_MAX characters is read as its first RECORD_LINE_MAX; fields a line lacks read as empty.
RecordLoad read_record_file(RecordFiles& files, const std::vector<uint8_t>& bytes, InfoRecord& kind,
                            ModelNameCopy& model, ModelNameCopy& file_model, uint16_t& relay, uint16_t& count);
