#pragma once
// The model database (MODELKVX.DBF): a dBASE III file read through shapelib's DBF reader, with
// the operations model selection needs: fields by name, records in order or by number.
#include <cstddef>
#include <string>
#include <vector>

// The database of this relay family: "MODELxxx.DBF" with the family's device code.
inline constexpr const char* MODEL_DATABASE = "MODELKVX.DBF";

// The largest model database the program reads: far beyond the models of any family. A header
// that declares more is damaged.
constexpr size_t MAX_MODEL_DATABASE = 4 << 20;

// Why the database cannot be used.
enum class DatabaseOpen {
    ok,
    missing,  // no file of that name
    damaged,  // not a regular file, unreadable, larger than it declares, or a header that does not
              // describe the file that is there
};

// The reader's own words for a failed open, naming the file: "MODELKVX.DBF NOT FOUND" or
// "MODELKVX.DBF DAMAGED".
std::string database_fault_text(const std::string& name, DatabaseOpen fault);

class ModelDatabase {
public:
    ModelDatabase() = default;
    ~ModelDatabase() { close(); }
    ModelDatabase(const ModelDatabase&) = delete;
    ModelDatabase& operator=(const ModelDatabase&) = delete;

    // Opens the file (found case-blind) for reading. Its bytes are read once, within the size
    // its header declares, through the program's data-file check, and the reader works on those
    // bytes: it never sees a file that has not passed the check.
    DatabaseOpen open(const std::string& path);
    void close();
    bool is_open() const { return handle_ != nullptr; }

    // Index of the field named `name`, or -1.
    int field(const char* name) const;
    int record_count() const { return count_; }

    // Moving through the records; the current record number counts from 0.
    void go_first() { current_ = 0; }
    void skip() { ++current_; }
    void go_to(int record) { current_ = record; }
    int current() const { return current_; }
    bool at_end() const { return current_ >= count_; }

    // The field's text with trailing blanks removed ("" outside the records or for a missing field).
    std::string text(int field) const;
    int integer(int field) const;
    // The field's first character, 0 when it is empty.
    char first_char(int field) const;

    // The checked bytes of the file, which the reader reads in place of the file.
    struct Memory {
        std::vector<unsigned char> bytes;
        size_t position = 0;
    };

private:
    void* handle_ = nullptr;  // the reader's DBFHandle
    Memory memory_;
    int count_ = 0;
    int current_ = 0;
};

// Checks that the bytes of a dBASE file are consistent: header and record sizes, field
// descriptors inside the header and adding up to the record length, and records inside the file.
bool dbf_header_sound(const unsigned char* bytes, size_t size);

// The size the header in the first 32 bytes declares: header length plus records times the
// record length (0 when fewer than 32 bytes are given).
size_t dbf_declared_size(const unsigned char* bytes, size_t size);
