#pragma once
// The one way the program opens a data file it reads (catalogues, the window library, the model
// database, the configuration, settings, record and curve files): by the system's path form,
// without blocking, only when it is a regular file, and within a size that fits its format. A
// FIFO in the place of a file never holds the program; a device such as /dev/zero or a sparse
// file of gigabytes is refused before anything is read, never read into memory without limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Why a data file could not be used.
enum class FileFault {
    none,
    missing,      // nothing of that name (ENOENT, ENOTDIR)
    cannot_open,  // it exists but cannot be opened (permissions, ...): system_error tells why
    not_regular,  // a directory, FIFO, device or socket
    too_large,    // larger than its format allows
    read_failed,  // the system refused a read: system_error tells why
    no_memory,    // no memory for its bytes
};

// The bytes of a data file, or why there are none.
struct FileBytes {
    FileFault fault = FileFault::none;
    int system_error = 0;  // errno of a failed open or read, 0 otherwise
    std::vector<unsigned char> bytes;
    bool ok() const { return fault == FileFault::none; }
};

// The whole file named by `dos_path` (see resolve_path), when it is a regular file of at most
// `max_size` bytes; otherwise no bytes and the fault.
FileBytes read_data_file(std::string_view dos_path, size_t max_size);

// At most the first `size` bytes of the regular file named by `dos_path`, however large it is
// (for a format that reads one fixed block from the file's start).
FileBytes read_data_file_start(std::string_view dos_path, size_t size);

// An open regular file of at most `max_size` bytes, for a reader that seeks in it.
struct OpenedFile {
    FileFault fault = FileFault::none;
    int system_error = 0;
    FILE* file = nullptr;  // owned by the caller: fclose it
    bool ok() const { return file != nullptr; }
};
OpenedFile open_data_file(std::string_view dos_path, size_t max_size);

// The system's words for a fault ("No such file or directory", "not a regular file", ...).
std::string file_fault_text(FileFault fault, int system_error);

}  // namespace os
