/*
 * Opens the model database from memory and reads its fields. The open takes the declared size from
 * the first 32 bytes, reads the file within that size, checks the header against the bytes, and
 * only then hands them to shapelib through replaced file operations. The bytes and the read
 * position stay in the ModelDatabase for as long as the handle is open, and the field readers work
 * on its current record.
 */
#include "model/model_database.h"

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/data_file.h"
#include "os/little_endian.h"

namespace {
DBFHandle dbf(void* h) { return static_cast<DBFHandle>(h); }
}  // namespace

// Every offset used here is checked against the header length, itself no larger than the bytes
// given. Example: two fields of 15 and 4 bytes need a header of 32 + 2 * 32 + 1 = 97 bytes and a
// record of 1 + 15 + 4 = 20.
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
        // Byte 16 of a descriptor is the field's length.
        fields_length += b[at + 16];
        ++fields;
        at += 32;
    }
    if (fields == 0 || fields_length != record) return false;
    // The 64-bit product cannot wrap, so a huge record count fails here. Bytes after the last
    // record are allowed.
    return uint64_t(header) + uint64_t(records) * record <= size;
}

// A header of 97 bytes with 10 records of 20 bytes declares 97 + 10 * 20 = 297.
size_t dbf_declared_size(const unsigned char* b, size_t size) {
    if (size < 32) return 0;
    return size_t(os::le16(b + 8)) + size_t(os::le32(b + 4)) * size_t(os::le16(b + 10));
}

std::string database_fault_text(const std::string& name, DatabaseOpen fault) {
    return name + (fault == DatabaseOpen::missing ? " NOT FOUND" : " DAMAGED");
}

namespace {

// The reader's file operations, on the bytes already read and checked. The reader asks to open
// the data file (and a code-page file beside it, which there is none of); only the first open
// of one ModelDatabase::open gets the bytes.
thread_local ModelDatabase::Memory* pending_open = nullptr;

ModelDatabase::Memory* memory(SAFile f) { return reinterpret_cast<ModelDatabase::Memory*>(f); }

// Taking the pointer clears it, so a second open during the same call fails like a file that is
// not there. Any mode that could write is refused.
SAFile memory_open(const char*, const char* access) {
    if (!pending_open || access[0] != 'r' || std::strchr(access, '+')) return nullptr;
    ModelDatabase::Memory* m = pending_open;
    pending_open = nullptr;
    m->position = 0;
    return reinterpret_cast<SAFile>(m);
}

SAOffset memory_read(void* p, SAOffset size, SAOffset count, SAFile f) {
    ModelDatabase::Memory* m = memory(f);
    // The position may lie past the end after a seek; without this test the subtraction below
    // would wrap, and a size of 0 would divide by zero.
    if (size == 0 || m->position >= m->bytes.size()) return 0;
    // Counts whole items only, as fread does: with 10 bytes left, 5 items of 4 bytes asked for
    // give 2 items and move the position by 8.
    SAOffset whole = std::min<SAOffset>(count, (m->bytes.size() - m->position) / size);
    std::memcpy(p, m->bytes.data() + m->position, whole * size);
    m->position += whole * size;
    return whole;
}

SAOffset memory_write(void*, SAOffset, SAOffset, SAFile) { return 0; }

SAOffset memory_seek(SAFile f, SAOffset offset, int whence) {
    ModelDatabase::Memory* m = memory(f);
    if (whence == SEEK_SET)
        m->position = offset;
    else if (whence == SEEK_CUR)
        m->position += offset;
    else if (whence == SEEK_END)
        m->position = m->bytes.size() + offset;
    else
        return SAOffset(-1);
    return 0;
}

SAOffset memory_tell(SAFile f) { return memory(f)->position; }
int memory_flush(SAFile) { return 0; }
// Nothing to free: the bytes belong to the ModelDatabase, which drops them itself.
int memory_close(SAFile) { return 0; }
int memory_remove(const char*) { return -1; }
// The reader's complaints would land on the curses screen; the open's result says enough.
void reader_error(const char*) {}

}  // namespace

DatabaseOpen ModelDatabase::open(const std::string& path) {
    // Closing first means that a failed open leaves no earlier database in use.
    close();
    auto fault = [](os::FileFault f) {
        return f == os::FileFault::missing ? DatabaseOpen::missing : DatabaseOpen::damaged;
    };
    // The header says how large the file is; nothing beyond that (and the end-of-file mark a
    // writer may add) is read.
    os::FileBytes head = os::read_data_file_start(path, 32);
    if (!head.ok()) return fault(head.fault);
    size_t declared = dbf_declared_size(head.bytes.data(), head.bytes.size());
    // A declared size of 0 comes from a file shorter than 32 bytes or a header of zeros.
    if (declared == 0 || declared > MAX_MODEL_DATABASE) return DatabaseOpen::damaged;
    os::FileBytes file = os::read_data_file(path, declared + 1);
    if (!file.ok()) return fault(file.fault);
    if (!dbf_header_sound(file.bytes.data(), file.bytes.size())) return DatabaseOpen::damaged;

    memory_.bytes = std::move(file.bytes);
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = memory_open;
    hooks.FRead = memory_read;
    hooks.FWrite = memory_write;
    hooks.FSeek = memory_seek;
    hooks.FTell = memory_tell;
    hooks.FFlush = memory_flush;
    hooks.FClose = memory_close;
    hooks.Remove = memory_remove;
    hooks.Error = reader_error;
    pending_open = &memory_;
    handle_ = DBFOpenLL(MODEL_DATABASE, "rb", &hooks);
    // Cleared even when the reader never asked for the file, so no pointer to this object outlives
    // the call.
    pending_open = nullptr;
    if (!handle_) {
        memory_ = {};
        return DatabaseOpen::damaged;
    }
    count_ = DBFGetRecordCount(dbf(handle_));
    current_ = 0;
    return DatabaseOpen::ok;
}

void ModelDatabase::close() {
    // The handle goes before the bytes, since the reader works on them until it is closed.
    if (handle_) DBFClose(dbf(handle_));
    handle_ = nullptr;
    memory_ = {};
    count_ = 0;
}

int ModelDatabase::field(const char* name) const { return handle_ ? DBFGetFieldIndex(dbf(handle_), name) : -1; }

// A closed database, a missing field or a record outside the count gives an empty string, so
// callers may pass the -1 of field() straight on.
std::string ModelDatabase::text(int f) const {
    if (!handle_ || f < 0 || current_ < 0 || current_ >= count_) return {};
    const char* s = DBFReadStringAttribute(dbf(handle_), current_, f);
    std::string t = s ? s : "";
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// 0 also stands for a closed database, a missing field or a record out of range.
int ModelDatabase::integer(int f) const {
    if (!handle_ || f < 0 || current_ < 0 || current_ >= count_) return 0;
    return DBFReadIntegerAttribute(dbf(handle_), current_, f);
}

// A field of blanks alone counts as empty, because text() has removed them.
char ModelDatabase::first_char(int f) const {
    std::string t = text(f);
    return t.empty() ? 0 : t[0];
}
