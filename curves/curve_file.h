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
constexpr int MESSAGE_CURVE_TABLE_UNREADABLE = 489;  // the finished table cannot be read; no memory
constexpr int MESSAGE_CURVE_POINT_COUNT = 563;   // a point count outside 2 to 255
constexpr int MESSAGE_CURVE_OVERFLOW = 880;      // a sample's code or rate would pass 16 bits
constexpr int MESSAGE_CURVE_SAMPLE = 881;        // "Sample", before the one that does not fit
constexpr int MESSAGE_CURVE_TEXT_LONG = 882;     // the identification text does not fit item 0

// What a curve file's bytes hold, read the way a load reads them.
enum class CurveRead {
    ok,                 // the header, and by read_curve_samples the samples, are in `curves`
    no_data,            // has_data is 0: the file carries no curve
    short_header,       // shorter than its header
    wrong_magic,        // not "NCR"
    table_unreadable,   // the finished table lies beyond the file
    points_unreadable,  // the points area lies beyond the file
    point_count,        // a point count outside 2 to 255
};

// The header of a curve file's bytes into curves.header: ok, no_data, short_header or wrong_magic.
CurveRead read_curve_header(Curves& curves, const unsigned char* bytes, size_t size);
// After read_curve_header: the samples, read from the finished table (`table_size` bytes of it,
// at most 1024) when curves.curve_source begins with '2', otherwise computed at 60 Hz from the
// points, which are read into curves.curve_points. ok, table_unreadable, points_unreadable or
// point_count.
CurveRead read_curve_samples(Curves& curves, const unsigned char* bytes, size_t size, size_t table_size);
// The words of a failed read, for the error output of the curve tools.
const char* curve_read_text(CurveRead read);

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
