#include "text/catalog.h"

#include <new>

#include "os/data_file.h"
#include "os/little_endian.h"
#include "text/decimal.h"

namespace text {

MessageCatalog program_catalog;
MessageCatalog device_catalog;

namespace {

// The highest number a catalogue may hold: the index size is formed as a signed 16-bit offset
// from the end of the file.
constexpr uint32_t MAX_MESSAGES = 8191;
constexpr size_t MAX_TEXT_AREA = 0xFFFF;

}  // namespace

CatalogLoad read_catalog(const std::string& path, MessageCatalog& catalog, std::string* reason) {
    os::FileBytes file = os::read_data_file(path, MAX_CATALOG_FILE);
    switch (file.fault) {
    case os::FileFault::none: break;
    case os::FileFault::missing:
    case os::FileFault::cannot_open:
    case os::FileFault::not_regular:
        if (reason) *reason = os::file_fault_text(file.fault, file.system_error);
        return CatalogLoad::cannot_open;
    case os::FileFault::no_memory: return CatalogLoad::no_memory;
    case os::FileFault::too_large:
    case os::FileFault::read_failed: return CatalogLoad::damaged_index;
    }
    const std::vector<unsigned char>& bytes = file.bytes;

    if (bytes.size() < 4) return CatalogLoad::damaged_index;
    uint32_t highest = os::le16(&bytes[bytes.size() - 4]);
    if (highest > MAX_MESSAGES) return CatalogLoad::damaged_index;
    size_t index_bytes = 4u * highest;
    if (index_bytes + 4 > bytes.size()) return CatalogLoad::damaged_index;
    size_t text_size = bytes.size() - 4 - index_bytes;
    // The index holds 16-bit offsets: a larger text area cannot be the one it describes.
    if (text_size > MAX_TEXT_AREA) return CatalogLoad::damaged_index;

    MessageCatalog c;
    try {
        c.offsets.resize(highest);
        c.text_area.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(text_size));
        c.text_area.push_back(0);  // every line ends inside the area, however damaged the file
    } catch (const std::bad_alloc&) {
        return CatalogLoad::no_memory;
    }
    const unsigned char* index = bytes.data() + text_size;
    for (uint32_t k = 0; k < highest; ++k) {
        uint32_t offset = os::le32(index + 4 * k) & 0xFFFF;  // the text area is smaller than 64 KB
        if (offset != 0 && offset >= text_size) return CatalogLoad::damaged_index;
        c.offsets[k] = offset;
    }
    c.highest = uint16_t(highest);
    catalog = std::move(c);
    return CatalogLoad::ok;
}

std::pair<const char*, const char*> catalog_names(char language) {
    if (language == 'E' || language == 'C') return {"MSJPROGE.CMP", "MSJKVXE.CMP"};
    return {"MSJPROGI.CMP", "MSJKVXI.CMP"};
}

CatalogsLoad load_catalogs(char language) {
    auto [program_file, device_file] = catalog_names(language);
    CatalogsLoad load;
    for (auto [name, target] : {std::pair{program_file, &program_catalog}, std::pair{device_file, &device_catalog}}) {
        MessageCatalog catalog;
        load.result = read_catalog(name, catalog, &load.reason);
        if (!load.ok()) {
            // A failure on the device file leaves the new program catalogue in place, as it was
            // stored in the first round.
            load.file = name;
            return load;
        }
        *target = std::move(catalog);
    }
    return load;
}

const char* catalog_text(const MessageCatalog& catalog, int number, int* row, int* column) {
    // Cleared first, so that each early return below reports row 0, column 0.
    if (row) *row = 0;
    if (column) *column = 0;
    // Also covers a catalogue that was never loaded: its highest is 0, so no number passes and the
    // empty offsets are not indexed.
    if (number < 1 || number > int(catalog.highest)) return "";
    const char* line = catalog.text_area.data() + catalog.offsets[size_t(number) - 1];
    // The three commas lie within the first 80 characters of the line; nothing beyond is looked at.
    constexpr int LIMIT = 80;
    int pos = 0;
    while (pos < LIMIT && line[pos] && line[pos] != ',') ++pos;
    if (pos >= LIMIT || line[pos] != ',') return "";
    ++pos;
    int fields[2] = {0, 0};
    // For "63,5,28,Choose, then Enter" the rounds read "5" from position 3 and "28" from position
    // 5, leaving the text at 8; later commas belong to the text.
    for (int& field : fields) {
        char scratch[LIMIT + 1];
        int len = 0;
        while (pos < LIMIT && line[pos] && line[pos] != ',') scratch[len++] = line[pos++];
        scratch[len] = 0;
        field = decimal_value(scratch);
        if (pos >= LIMIT || line[pos] != ',') return "";
        ++pos;
    }
    // Stored only after the third comma is found, so a cut-off line such as "1,2" does not report
    // row 2.
    if (row) *row = fields[0];
    if (column) *column = fields[1];
    return line + pos;
}

}  // namespace text
