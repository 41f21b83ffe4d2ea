#pragma once
// Curve files "crv\NAME.crv", as bytes: an 80-byte header (curve_table.h), the curve's points
// and, in some files, the finished table of samples (the load into a curve group, with what the
// user is told: curves/screens/curve_load.h).
#include <cstddef>
#include <string_view>

#include "catalogue/records.h"
#include "curves/curve_table.h"

// The largest curve file read: room for offsets well past the header, points and table.
constexpr size_t CURVE_FILE_MAX = 1 << 20;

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

// Where the curve files are, and what the curve file list lists.
inline constexpr const char* CURVE_PATTERN = "crv\\*.crv";
inline constexpr const char* CURVE_DIRECTORY = "crv\\";
