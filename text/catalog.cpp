#include "text/catalog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/end_program.h"
#include "os/little_endian.h"
#include "os/paths.h"
#include "screen/conventions.h"
#include "text/decimal.h"

namespace text {

MessageCatalog program_catalog;
MessageCatalog device_catalog;

namespace {

// The highest number a catalogue may hold: the index size is formed as a signed 16-bit offset
// from the end of the file.
constexpr uint32_t MAX_MESSAGES = 8191;

}  // namespace

CatalogLoad read_catalog(const std::string& path, MessageCatalog& catalog) {
    FILE* f = os::open_file(path, "rb");
    if (!f) return CatalogLoad::cannot_open;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);

    if (bytes.size() < 4) return CatalogLoad::damaged_index;
    uint32_t highest = os::le16(&bytes[bytes.size() - 4]);
    if (highest > MAX_MESSAGES) return CatalogLoad::damaged_index;
    size_t index_bytes = 4u * highest;
    if (index_bytes + 4 > bytes.size()) return CatalogLoad::damaged_index;
    size_t text_size = bytes.size() - 4 - index_bytes;

    MessageCatalog c;
    try {
        c.offsets.resize(highest);
        c.text_area.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(text_size));
        c.text_area.push_back(0);  // every line ends inside the area, however damaged the file
    } catch (const std::bad_alloc&) {
        return CatalogLoad::no_memory;
    }
    const unsigned char* index = &bytes[text_size];
    for (uint32_t k = 0; k < highest; ++k) {
        uint32_t offset = os::le32(index + 4 * k) & 0xFFFF;  // the text area is smaller than 64 KB
        if (offset != 0 && offset >= text_size) return CatalogLoad::damaged_index;
        c.offsets[k] = offset;
    }
    c.highest = uint16_t(highest);
    catalog = std::move(c);
    return CatalogLoad::ok;
}

MessageCatalog load_catalog(const std::string& name) {
    MessageCatalog catalog;
    switch (read_catalog(name, catalog)) {
        case CatalogLoad::ok:
            return catalog;
        case CatalogLoad::cannot_open: {
            int saved = errno;
            show_error(name.c_str());
            end_program_with_message(0, name + ": " + std::strerror(saved));
        }
        case CatalogLoad::damaged_index:
            show_error(name.c_str());
            end_program(1);
        case CatalogLoad::no_memory:
            show_error("MEMORIA INSUFICIENTE");
            end_program(0);
    }
    end_program(1);  // not reached: every outcome is handled above
}

void load_catalogs(char language) {
    if (language == 'E' || language == 'C') {
        program_catalog = load_catalog("MSJPROGE.CMP");
        device_catalog = load_catalog("MSJKVXE.CMP");
    } else if (language == 'I') {
        program_catalog = load_catalog("MSJPROGI.CMP");
        device_catalog = load_catalog("MSJKVXI.CMP");
    }
}

const char* catalog_text(const MessageCatalog& catalog, int number, int* row, int* column) {
    if (row) *row = 0;
    if (column) *column = 0;
    if (number < 1 || number > int(catalog.highest)) return "";
    const char* line = catalog.text_area.data() + catalog.offsets[size_t(number) - 1];
    // The three commas lie within the first 80 characters of the line; nothing beyond is looked at.
    constexpr int LIMIT = 80;
    int pos = 0;
    while (pos < LIMIT && line[pos] && line[pos] != ',') ++pos;
    if (pos >= LIMIT || line[pos] != ',') return "";
    ++pos;
    int fields[2] = {0, 0};
    for (int& field : fields) {
        char scratch[LIMIT + 1];
        int len = 0;
        while (pos < LIMIT && line[pos] && line[pos] != ',') scratch[len++] = line[pos++];
        scratch[len] = 0;
        field = decimal_value(scratch);
        if (pos >= LIMIT || line[pos] != ',') return "";
        ++pos;
    }
    if (row) *row = fields[0];
    if (column) *column = fields[1];
    return line + pos;
}

}  // namespace text
