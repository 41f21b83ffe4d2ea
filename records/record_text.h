#pragma once
// Information records as text and on paper. The records of a kind lie one after the other in its
// storage, in the relay's byte layout; records_to_text makes one text line of each (commas for
// record files, blanks for the list on the screen), code_text names an event code, and page_text
// makes the pages the printer gets (records/screens/record_printing.h sends them).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/records.h"
#include "os/printer.h"

// Modes of records_to_text.
constexpr int RECORD_TEXT_FILE = 0;    // every field followed by ','
constexpr int RECORD_TEXT_SCREEN = 1;  // every field followed by ' ', code items named and coloured

// `presence` of an information item that is kept in record files but neither shown nor printed.
constexpr uint16_t PRESENCE_FILE_ONLY = 4;

// Lines of a printed page below its header.
constexpr size_t LINES_PER_PAGE = 55;

// An item that got no column (an unused slot, or a file-only item on the screen).
constexpr int NO_COLUMN = -1;

// The text of n records, as records_to_text leaves it.
struct RecordLines {
    std::vector<std::string> lines;  // one per record
    std::vector<uint16_t> colours;   // one per record: the colour of its code, 0 when none
    std::vector<int> columns;        // one per item: where its field starts in the lines
    size_t width = 0;                // in: the start value; out: the longest line (if longer)
};

// Makes the lines of the first n records held in `kind`'s storage (n is cut to max_records) in
// `mode`. Every field is followed by the separator. A field that would lie beyond the storage
// gives no text. Returns 1.
int records_to_text(const InfoRecord& kind, uint16_t n, int mode, RecordLines& out);

// The device-catalogue text of `code` in the kind's code list, with its colour stored in
// `colour`; nullptr (and the colour left alone) when the code is not in the list.
const char* code_text(uint8_t code, uint16_t* colour, const InfoRecord& kind);

// The date as day, month and the year's last two digits, two digits each, separated by '/'.
std::string today_text(const os::Date& date);
// Today's date of the run's printer, so.
std::string today_text();

// What the page headers name besides the date and the page: the model and the relay.
struct PrintHeader {
    const char* model = "";
    uint16_t relay = 0;
};

// The bytes print_lines (title nullptr) and print_record_list send; nothing for no lines.
std::string page_text(const std::vector<std::string>& lines, const char* title, const std::string* headings,
                      const PrintHeader& header, const std::string& date);
