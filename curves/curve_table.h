#pragma once
// Inverse-time curves and the 256-sample table the relay follows. A curve relates a multiple M of
// the pick-up to a trip time t, either by the formula t = c / (M^a - 1) or by a line through given
// points (pairs of base-10 logarithms of multiple and time, in order of decreasing time). The
// table's times fall geometrically from the first point's time towards the last point's; each
// sample codes the multiple and the time as the relay reads them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// "NCR" and a NUL: the first four bytes of every curve file.
inline constexpr char CURVE_MAGIC[4] = {'N', 'C', 'R', '\0'};

constexpr size_t CURVE_HEADER_SIZE = 80;
constexpr size_t CURVE_POINT_SIZE = 16;
constexpr size_t MAX_CURVE_POINTS = 255;
constexpr size_t MIN_CURVE_POINTS = 2;
// The points area of a file: room for every point a curve may have (4080 bytes).
constexpr size_t CURVE_POINTS_AREA = MAX_CURVE_POINTS * CURVE_POINT_SIZE;
constexpr size_t CURVE_SAMPLE_COUNT = 256;
constexpr size_t CURVE_SAMPLE_SIZE = 4;
// The table of all samples (1024 bytes): what a curve group's item 1 holds at most.
constexpr size_t CURVE_TABLE_SIZE = CURVE_SAMPLE_COUNT * CURVE_SAMPLE_SIZE;

// The header of a curve file as the loader reads it; the bytes between the fields are not read.
// In the file, numbers are low byte first and reals IEEE double precision.
struct CurveFileHeader {
    char magic[4] = {};          // offset 0: CURVE_MAGIC
    uint16_t number = 0;         // 4: the curve's number
    uint16_t formula = 0;        // 20: 0 the multiples come from the points, otherwise from the formula
    double exponent = 0;         // 22: a of t = c / (M^a - 1)
    double constant = 0;         // 38: c
    uint16_t point_count = 0;    // 62: points in the file, 2 to 255
    uint32_t points_offset = 0;  // 64: byte position of the points
    uint16_t has_data = 0;       // 74: 0 the file carries no curve
    uint32_t table_offset = 0;   // 76: byte position of the finished table
};

// Header field offsets in the file.
constexpr size_t CURVE_NUMBER_AT = 4, CURVE_FORMULA_AT = 20, CURVE_EXPONENT_AT = 22, CURVE_CONSTANT_AT = 38,
                 CURVE_POINT_COUNT_AT = 62, CURVE_POINTS_OFFSET_AT = 64, CURVE_HAS_DATA_AT = 74,
                 CURVE_TABLE_OFFSET_AT = 76;

// One point of a curve: base-10 logarithms of the multiple and of the time.
struct CurvePoint {
    double log_multiple = 0;
    double log_time = 0;
};

// A point of a curve in plain numbers: the multiple and the time in seconds.
struct CurvePlainPoint {
    double multiple = 0;
    double time = 0;
};

// One sample of the table: the coded multiple, then the coded time.
struct CurveSample {
    uint16_t multiple_code = 0;
    uint16_t time_rate = 0;
};

// Everything one curve load works with: the file's header and points, the samples computed or
// read, and the step factor between two samples' times. Every load overwrites it; a reset is
// `curves = {}`.
struct Curves {
    CurveFileHeader header;
    std::array<CurvePoint, MAX_CURVE_POINTS> curve_points{};
    std::array<CurveSample, CURVE_SAMPLE_COUNT> curve_samples{};
    double step_factor = 0;
    // When it begins with '2' the finished table is read from the file, otherwise the table is
    // computed from the points. Nothing in the curve transfer sets it.
    std::string curve_source;
};

// The header fields of 80 bytes of a file (the magic is copied, not checked).
CurveFileHeader parse_curve_header(const uint8_t* bytes);
// The 80 bytes of `header`, every byte that is not read set to 0.
void encode_curve_header(const CurveFileHeader& header, uint8_t* bytes);
// Points as they stand in a file: 16 bytes each, two little-endian IEEE doubles.
CurvePoint parse_curve_point(const uint8_t* bytes);
void encode_curve_point(const CurvePoint& point, uint8_t* bytes);

// The sample of multiple M and time t at `frequency` hertz. The multiple code is 256 v^2 for
// v = 4M up to 11.313 and v^2 + 32768 above; the time rate is K / t (K = 12451.65 at 50 Hz,
// 10376.375 otherwise). Both are cut toward zero and keep their low 16 bits; a value that is no
// number or is infinite codes as 0.
CurveSample encode_curve_sample(double multiple, double time, double frequency);
// The values encode_curve_sample codes before they are cut to their words: the multiple code
// (256 v^2 or v^2 + 32768) and the time rate K / t.
double multiple_code_value(double multiple);
double time_rate_value(double time, double frequency);

// The multiple of the formula curve at time t: (c / t + 1)^(1 / a).
double formula_multiple(double exponent, double constant, double time);

// The segment (from point i to point i + 1) that holds the logarithm of a time L: the greatest i
// with x_i >= L >= x_(i+1). A time that lies in no segment (beyond the first or the last point, or
// points whose times do not fall) takes the end segment whose outer point is nearer. 0 for fewer
// than two points.
size_t find_curve_segment(std::span<const CurvePoint> points, double log_time);

// The multiple at time t on the line through the points, interpolated in logarithms within the
// segment of find_curve_segment. 1 for fewer than two points.
double interpolated_multiple(std::span<const CurvePoint> points, double time);

// Fills curves.curve_samples (and the step factor) from the header and the points at `frequency`
// hertz. False, and nothing changed, when the header's point_count is outside 2 to 255.
bool compute_curve_table(Curves& curves, double frequency);

// The multiples and times of the 256 samples before they are coded, as compute_curve_table takes
// them from the header and the points; `step_factor`, when given, receives the factor between two
// samples' times. False when the header's point_count is outside 2 to 255.
bool curve_sample_points(const Curves& curves, std::array<CurvePlainPoint, CURVE_SAMPLE_COUNT>& samples,
                         double* step_factor = nullptr);

// The multiple of the curve of `curves` at time t: from the formula when the header has one,
// otherwise on the line through its points (point_count of them, at least 2).
double curve_multiple_at(const Curves& curves, double time);

// The constant K of the time rate K / t at `frequency` hertz: 12451.65 at 50 Hz, 10376.375 otherwise.
double curve_rate_constant(double frequency);
// The multiple that a multiple code stands for (the inverse of the coding in encode_curve_sample).
double coded_multiple(uint16_t multiple_code);
// The time in seconds that a time rate stands for at `frequency`; infinite for a rate of 0.
double coded_time(uint16_t time_rate, double frequency);

// The identification text of the curve: the number in upper-case hexadecimal (two digits at
// least), 'C' for a formula curve or 'L' for one of points, the exponent ("%05.2f") and the
// constant ("%06.2f"). Curve 5 with a = 0.02 and c = 0.14 is "05C00.02000.14". A value that two
// decimals would not show (a constant of 0.014 would read 000.01) keeps its field's width and
// takes the decimals that fit in it instead: 0.014 is "0.0140".
std::string curve_identification(const CurveFileHeader& header);

// The table as the relay receives it in `size` bytes: the multiple codes of samples 0, 1, ...,
// then their time rates, every word high byte first. It holds min(size / 4, 256) samples; bytes
// beyond them are 0.
void encode_curve_table(std::span<const CurveSample> samples, std::span<uint8_t> out);
