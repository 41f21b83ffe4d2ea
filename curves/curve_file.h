#pragma once
// Curve files "crv\NAME.crv": an 80-byte header (curve_table.h), the curve's points and, in some
// files, the finished table of samples. A load fills the two items of a curve group: item 0 the
// identification text, item 1 the table as the relay receives it.
#include <cstddef>
#include <string_view>

#include "catalogue/records.h"
#include "curves/curve_table.h"

// How a load ended.
enum class CurveLoad {
    loaded,               // the group holds the file's curve (or, without data, what it held)
    failed,               // not loaded; the caller tells the user that the file cannot be used
    failed_with_message,  // not loaded; the user has been told why
};

// The largest curve file read: room for offsets well past the header, points and table.
constexpr size_t CURVE_FILE_MAX = 1 << 20;

// Program messages of curve loads.
constexpr int MESSAGE_CURVE_FILE_INVALID = 2;    // not a curve file, or it cannot be used
constexpr int MESSAGE_CURVE_HEADER_SHORT = 4;    // shorter than its header
constexpr int MESSAGE_CURVE_NOT_WRITTEN = 7;     // the group was not written
constexpr int MESSAGE_CURVE_TABLE_UNREADABLE = 489;  // the finished table cannot be read; no memory
constexpr int MESSAGE_CURVE_POINT_COUNT = 563;   // a point count outside 2 to 255

// Loads the file named by `dos_path` into `group` (item 0 a text of at least 15 bytes with its
// terminator, item 1 a table of wire_size bytes). The group changes only when the load succeeds;
// a file with has_data 0 leaves it as it is. `curves` receives the header, the points and the
// samples. A file missing, not a regular file or not readable fails without a message of its own;
// a short header (message 4) and a wrong magic (message 2) fail after theirs; a finished table
// that cannot be read (489), points that cannot be read (2) or are not 2 to 255 (563), and no
// memory (489) are told and fail as `failed`, so that the caller adds that the file cannot be used.
CurveLoad load_curve_file(Curves& curves, std::string_view dos_path, GroupRecord& group);

// The load of a curve file's bytes, already read whole: what load_curve_file does once the file
// is open.
CurveLoad load_curve_bytes(Curves& curves, const unsigned char* bytes, size_t size, GroupRecord& group);
