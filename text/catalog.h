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
#include <utility>
#include <vector>

namespace text {

struct MessageCatalog {
    std::vector<char> text_area;    // the whole text area, with a NUL added after its end
    std::vector<uint32_t> offsets;  // per message number - 1: offset of its line in text_area
    uint16_t highest = 0;           // N
    bool loaded() const { return highest > 0; }
};

enum class CatalogLoad {
    ok,
    cannot_open,    // the file could not be opened as a file (`reason` tells why)
    damaged_index,  // the trailer or the index does not fit the file, or the file cannot be read
    no_memory,      // no memory for the text area
};

// The largest catalogue file: a text area below 64 KB, the index of the highest number a
// catalogue may hold (8191) and the trailer.
constexpr size_t MAX_CATALOG_FILE = 0xFFFF + 4 * 8191 + 4;

// Reads `path` into `catalog`. Every offset, length and count is checked against the file. On
// cannot_open, `reason` (when given) receives the system's words for the failed open.
CatalogLoad read_catalog(const std::string& path, MessageCatalog& catalog, std::string* reason = nullptr);

// The outcome of loading the two catalogues of the run: which file failed, how, and why.
struct CatalogsLoad {
    CatalogLoad result = CatalogLoad::ok;
    std::string file;    // the catalogue that failed
    std::string reason;  // the system's words for a failed open
    bool ok() const { return result == CatalogLoad::ok; }
};

// The file names of the program and the device catalogue for `language`: 'E' or 'C' Spanish,
// 'I' English. Any other letter gets the English names, so that every later text lookup has a
// catalogue to look in.
std::pair<const char*, const char*> catalog_names(char language);

// Loads the program catalogue, then the device catalogue, for `language` from the current
// directory. Stops at the first failure and returns it; the caller shows it and ends the run.
CatalogsLoad load_catalogs(char language);

// The text of message `number` and, through `row` and `column` when given, the place stored
// with it. A number outside 1 to N (or no catalogue) gives "" at row 0, column 0. A number without
// a message gives the line stored first, as its index entry 0 points there.
const char* catalog_text(const MessageCatalog& catalog, int number, int* row = nullptr, int* column = nullptr);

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
