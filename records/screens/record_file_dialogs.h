#pragma once
// The save and the load of record files from the record screens: the name dialog or the file
// list, the file written or read (the bytes: records/record_files.h), and what the user is told.
#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/records.h"
#include "protocol/relay_context.h"
#include "records/record_files.h"

// The row and column of the file list of a load.
constexpr int RECORD_LIST_ROW = 6;
constexpr int RECORD_LIST_COLUMN = 34;

// What a save or a load works with besides the record kind.
struct RecordFileContext {
    RecordFiles* files = nullptr;
    RelayContext* relay = nullptr;  // its relay_number goes into files and comes from them
    const char* model = "";         // the selected model
    // What the last save or load did, said in one line ("Saved 3 records to NAME", "Nothing
    // saved"); empty when it was given up before a name was chosen.
    std::string result_line;
};

// Asks for a file name (proposing the last one) and writes the n records held, through a
// temporary file renamed over an old one only when complete (os::save_file); no records over a
// file that holds some are written only when the user says so (program messages 910 and 911).
// 1 when written or when the user gave up; 0 after program message 4 when the file cannot be written (the directory
// is missing, the kind has no record files, the target is no regular file or may not be written:
// the reason below it) or message 498 when memory is short. The result line says how many records
// went to which file, or that nothing was saved once a name was given.
int save_records(RecordFileContext& context, const InfoRecord& kind, uint16_t n);

// Lets the user choose a file of the kind and loads it. A file of a matching model replaces the
// records held and makes the file's relay the one addressed from then on. Returns the number of
// records loaded (0 for a file of no records); none when nothing was loaded and the records held
// stay: silently when the user gave up or no file is there, after program message 4 (cannot be
// opened), 2 (too short, or another model, named first) or 570 (a relay the line cannot address,
// with its number). The result line says what was loaded from which file, or that nothing was.
std::optional<uint16_t> load_records(RecordFileContext& context, InfoRecord& kind);
