#pragma once
// Message catalogues (.CMP): every text the user reads, by number, with the row and column
// stored beside it.
//
// File layout: the text area (one NUL-terminated line per message: "number,row,column,text"),
// then the index (N 32-bit little-endian offsets of the line of message k + 1, 0 where a number
// has no message; only the low 16 bits are used), then a 4-byte trailer: 16-bit N and a 16-bit
// count of the messages present.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

struct MessageCatalog {
    std::vector<char> text_area;     // the whole text area, with a NUL added after its end
    std::vector<uint32_t> offsets;   // per message number - 1: offset of its line in text_area
    uint16_t highest = 0;            // N
    bool loaded() const { return highest > 0; }
};

enum class CatalogLoad {
    ok,
    cannot_open,    // the file could not be opened (errno tells why)
    damaged_index,  // the trailer or the index does not fit the file
    no_memory,      // no memory for the text area
};

// Reads `path` into `catalog`. Every offset, length and count is checked against the file.
CatalogLoad read_catalog(const std::string& path, MessageCatalog& catalog);

// Loads the catalogue named `name` from the current directory. On failure it shows the error
// the failure calls for and ends the program (status 0, or 1 for a damaged index); a return
// always means success.
MessageCatalog load_catalog(const std::string& name);

// Loads the program and the device catalogue for `language` ('E' or 'C' Spanish, 'I' English;
// any other letter loads nothing).
void load_catalogs(char language);

// The text of message `number` and, through `row` and `column` when given, the place stored
// with it. A number outside 1 to N (or no catalogue) gives "" at row 0, column 0. A number without
// a message gives the line stored first, as its index entry 0 points there.
const char* catalog_text(const MessageCatalog& catalog, int number, int* row = nullptr,
                         int* column = nullptr);

extern MessageCatalog program_catalog;
extern MessageCatalog device_catalog;

// Shorthands for the two catalogues of the run.
inline const char* program_text(int number, int* row = nullptr, int* column = nullptr) {
    return catalog_text(program_catalog, number, row, column);
}
inline const char* device_text(int number, int* row = nullptr, int* column = nullptr) {
    return catalog_text(device_catalog, number, row, column);
}

}  // namespace text
