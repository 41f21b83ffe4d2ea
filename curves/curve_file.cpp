/*
 * Decodes a curve file held in memory into a Curves in two steps, header first and samples second.
 * The second step depends on the first, because it finds its data through the offsets that the
 * header step stored in curves.header. The samples are either copied from the file's finished
 * table or computed from its points, and the outcome is a CurveRead that curve_read_text puts into
 * words.
 */
#include "curves/curve_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

CurveRead read_curve_header(Curves& curves, const unsigned char* bytes, size_t size) {
    if (size < CURVE_HEADER_SIZE) return CurveRead::short_header;
    if (std::memcmp(bytes, CURVE_MAGIC, sizeof CURVE_MAGIC) != 0) return CurveRead::wrong_magic;
    // The header is stored before has_data is tested, so it is filled in for no_data as well as
    // for ok.
    curves.header = parse_curve_header(bytes);
    return curves.header.has_data == 0 ? CurveRead::no_data : CurveRead::ok;
}

CurveRead read_curve_samples(Curves& curves, const unsigned char* bytes, size_t size, size_t table_size) {
    if (!curves.curve_source.empty() && curves.curve_source[0] == '2') {
        // The finished table, as the file holds it: samples of two little-endian words.
        size_t wanted = std::min(table_size, CURVE_TABLE_SIZE);
        size_t at = curves.header.table_offset;
        // The offset is compared with size first because the subtraction is unsigned: with size
        // 100 and offset 200, size - at would wrap to a huge number and pass.
        if (at > size || size - at < wanted) return CurveRead::table_unreadable;
        // Clearing first leaves samples past a short table at zero instead of keeping those of an
        // earlier curve.
        curves.curve_samples = {};
        for (size_t k = 0; k < wanted / CURVE_SAMPLE_SIZE; ++k) {
            const unsigned char* p = bytes + at + k * CURVE_SAMPLE_SIZE;
            curves.curve_samples[k] = {uint16_t(p[0] | p[1] << 8), uint16_t(p[2] | p[3] << 8)};
        }
        return CurveRead::ok;
    }
    // The points area holds room for every point a curve may have.
    size_t at = curves.header.points_offset;
    if (at > size || size - at < CURVE_POINTS_AREA) return CurveRead::points_unreadable;
    // Every slot is read whatever the header's count says. compute_curve_table judges the count
    // afterwards, so curve_points is already overwritten when point_count is returned.
    for (size_t i = 0; i < MAX_CURVE_POINTS; ++i)
        curves.curve_points[i] = parse_curve_point(bytes + at + i * CURVE_POINT_SIZE);
    if (!compute_curve_table(curves, 60)) return CurveRead::point_count;
    return CurveRead::ok;
}

const char* curve_read_text(CurveRead read) {
    switch (read) {
    case CurveRead::ok: return "read";
    case CurveRead::no_data: return "the file carries no curve (has_data is 0)";
    case CurveRead::short_header: return "shorter than the 80-byte header of a curve file";
    case CurveRead::wrong_magic: return "not a curve file (it does not begin with \"NCR\")";
    case CurveRead::table_unreadable: return "its finished table lies beyond the end of the file";
    case CurveRead::points_unreadable: return "its points lie beyond the end of the file";
    case CurveRead::point_count: return "its point count is not 2 to 255";
    }
    return "unknown";
}
