#include "model/model_database.h"

#include <shapefil.h>

#include <cstdio>
#include <vector>

#include "os/little_endian.h"
#include "os/paths.h"

namespace {
DBFHandle dbf(void* h) { return static_cast<DBFHandle>(h); }
}  // namespace

bool dbf_header_sound(const unsigned char* b, size_t size) {
    if (size < 33) return false;
    uint32_t records = os::le32(b + 4);
    uint32_t header = os::le16(b + 8);
    uint32_t record = os::le16(b + 10);
    if (header < 33 || header > size || record == 0) return false;
    // Field descriptors of 32 bytes from offset 32, ended by 0x0D, all inside the header.
    uint32_t fields_length = 1;  // the deletion flag
    uint32_t at = 32;
    int fields = 0;
    while (true) {
        if (at >= header) return false;
        if (b[at] == 0x0D) break;
        if (at + 32 > header) return false;
        fields_length += b[at + 16];
        ++fields;
        at += 32;
    }
    if (fields == 0 || fields_length != record) return false;
    return uint64_t(header) + uint64_t(records) * record <= size;
}

bool ModelDatabase::open(const std::string& path) {
    close();
    std::string real = os::resolve_path(path);
    FILE* f = std::fopen(real.c_str(), "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[8192];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (!dbf_header_sound(bytes.data(), bytes.size())) return false;
    handle_ = DBFOpen(real.c_str(), "rb");
    if (!handle_) return false;
    count_ = DBFGetRecordCount(dbf(handle_));
    current_ = 0;
    return true;
}

void ModelDatabase::close() {
    if (handle_) DBFClose(dbf(handle_));
    handle_ = nullptr;
    count_ = 0;
}

int ModelDatabase::field(const char* name) const { return handle_ ? DBFGetFieldIndex(dbf(handle_), name) : -1; }

std::string ModelDatabase::text(int f) const {
    if (!handle_ || f < 0 || current_ < 0 || current_ >= count_) return {};
    const char* s = DBFReadStringAttribute(dbf(handle_), current_, f);
    std::string t = s ? s : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

int ModelDatabase::integer(int f) const {
    if (!handle_ || f < 0 || current_ < 0 || current_ >= count_) return 0;
    return DBFReadIntegerAttribute(dbf(handle_), current_, f);
}

char ModelDatabase::first_char(int f) const {
    std::string t = text(f);
    return t.empty() ? 0 : t[0];
}
