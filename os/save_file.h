#pragma once
// The one way the program saves a file (settings files, record files, curve files): the bytes go
// to a temporary file in the target's directory, flushed to disk, which is then renamed over the
// target, so that a failed or interrupted save never leaves half a file. Before anything is
// written the target is checked: a target that exists must be a regular file (a device, a FIFO,
// a directory, a socket or a symbolic link in its place is refused, never replaced) that this
// user may write, and the new file takes its permission bits (and, where the system lets it, its
// owner and group).
//
// Because the file is replaced rather than written into, another hard link to the old file keeps
// the old content.
//
// A save may instead be only of a new file (a backup, which must never take the place of another
// file): the name must then be free, and it is taken in one step as the file appears whole, so
// that of two saves to one name at once only one makes the file and the other is refused.
#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// Why a save wrote nothing.
enum class SaveFault {
    none,
    not_regular,    // the target exists and is no regular file (directory, FIFO, device, socket, symbolic link)
    not_writable,   // this user may not write the target or its directory: system_error tells why
    cannot_create,  // the temporary file could not be made (no such directory, ...): system_error
    write_failed,   // writing, flushing or renaming failed (a full disk, ...): system_error
    exists,         // a new file only: something stands at the target already
};

// Whether the save may take the place of a file that stands at the target.
enum class SaveMode {
    replace,   // a regular file at the target is replaced
    new_only,  // the target must not exist; it is never replaced
};

struct SaveOutcome {
    SaveFault fault = SaveFault::none;
    int system_error = 0;  // errno of the failed call, 0 otherwise
    bool ok() const { return fault == SaveFault::none; }
};

// Saves `size` bytes as the file named by `dos_path` (see resolve_path). On any failure nothing
// of the target has changed and no temporary file is left. The new file has no name until it is
// complete where the file system allows it (O_TMPFILE), so that a save killed on the way leaves
// nothing; where it does not, or a kill comes in the moment between naming and renaming, the
// temporary (".telvara-<target's name>.XXXXXX") is removed by the next save of the target.
SaveOutcome save_file(std::string_view dos_path, const void* bytes, size_t size, SaveMode mode = SaveMode::replace);

// Adds `size` bytes at the end of the file named by `dos_path`, made when it is not there (with
// the permission bits an ordinary new file gets), under the save's rules: a symbolic link or
// anything else but a regular file in its place is refused, the file keeps its owner and bits,
// and the bytes are on the disk (fsync) before it returns. On any failure the file is cut back
// to the size it had, so that it never ends in part of what was added.
SaveOutcome append_file(std::string_view dos_path, const void* bytes, size_t size);

// The system's words for a failed save ("not a regular file", "Permission denied", ...).
std::string save_fault_text(const SaveOutcome& outcome);

}  // namespace os
