#pragma once
// The load of a curve file into the curve group, from the curve transfer: the file read
// (curves/curve_file.h), the curve checked against what its words can carry, the two items of
// the group filled (item 0 the identification text, item 1 the table as the relay receives it),
// and every failure told in the error window.
#include <cstddef>
#include <string_view>

#include "catalogue/records.h"
#include "curves/curve_file.h"

// How a load ended.
enum class CurveLoad {
    loaded,               // the group holds the file's curve (or, without data, what it held)
    failed,               // not loaded; the caller tells the user that the file cannot be used
    failed_with_message,  // not loaded; the user has been told why
};

// Loads the file named by `dos_path` into `group` (item 0 a text of at least 15 bytes with its
// terminator, item 1 a table of wire_size bytes). The group changes only when the load succeeds;
// a file with has_data 0 leaves it as it is. `curves` receives the header, the points and the
// samples. A file missing, not a regular file or not readable fails without a message of its own;
// a short header (message 4) and a wrong magic (message 2) fail after theirs; a finished table
// that cannot be read (489), points that cannot be read (2) or are not 2 to 255 (563), and no
// memory (489) are told and fail as `failed`, so that the caller adds that the file cannot be used.
// A computed table whose samples would not fit their 16-bit words (880, with the first sample that
// does not) and an identification text longer than item 0 holds (882) fail after their message:
// nothing of such a curve goes to the relay.
CurveLoad load_curve_file(Curves& curves, std::string_view dos_path, GroupRecord& group);

// The load of a curve file's bytes, already read whole: what load_curve_file does once the file
// is open.
CurveLoad load_curve_bytes(Curves& curves, const unsigned char* bytes, size_t size, GroupRecord& group);
