#pragma once
// The model database (MODELKVX.DBF): a dBASE III file read through shapelib's DBF reader, with
// the operations model selection needs: fields by name, records in order or by number.
#include <string>

// The database of this relay family: "MODELxxx.DBF" with the family's device code.
inline constexpr const char* MODEL_DATABASE = "MODELKVX.DBF";

class ModelDatabase {
public:
    ModelDatabase() = default;
    ~ModelDatabase() { close(); }
    ModelDatabase(const ModelDatabase&) = delete;
    ModelDatabase& operator=(const ModelDatabase&) = delete;

    // Opens the file (found case-blind) for reading. False when it cannot be opened or its header
    // does not describe the file that is there (the reader is never handed a damaged file).
    bool open(const std::string& path);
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

private:
    void* handle_ = nullptr;  // the reader's DBFHandle
    int count_ = 0;
    int current_ = 0;
};

// Checks that the bytes of a dBASE file are consistent: header and record sizes, field
// descriptors inside the header and adding up to the record length, and records inside the file.
bool dbf_header_sound(const unsigned char* bytes, size_t size);
