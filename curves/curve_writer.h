#pragma once
// Curve files made from a formula or from a list of points, as the loader reads them: the
// 80-byte header, the points area (room for 255 points, the unused ones 0) and, when asked for,
// the finished table of samples (at 60 Hz unless told).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_table.h"

struct CurveFileContent {
    uint16_t number = 0;
    bool formula = false;  // the multiples come from t = c / (M^a - 1)
    // a and c: of the formula for a formula curve; for a curve of points the table does not use
    // them and they only go into the identification text (0 unless a preset names them).
    double exponent = 0;
    double constant = 0;
    std::vector<CurvePlainPoint> points;  // in order of decreasing time
    bool with_table = false;              // the finished table follows the points
    double frequency = 60;                // of the finished table
};

// Where the writer puts the points and the table.
constexpr uint32_t CURVE_WRITER_POINTS_AT = CURVE_HEADER_SIZE;
constexpr uint32_t CURVE_WRITER_TABLE_AT = CURVE_HEADER_SIZE + CURVE_POINTS_AREA;

// `count` points at multiples from `low` to `high`, spaced evenly in logarithm, with the times of
// t = c / (M^a - 1). False with the reason in `error` when the exponent or the constant is not a
// positive number, a multiple is not a positive number or not above 1, `low` is not below `high`,
// the count is not 2 to 255, or the formula gives no finite positive time at a multiple.
bool formula_points(double exponent, double constant, double low, double high, int count,
                    std::vector<CurvePlainPoint>& points, std::string& error);

// Points from text: one "multiple time" pair a line, the two numbers apart by blanks or by a
// comma; '#' starts a comment anywhere on a line, and blank lines are skipped. False with the line
// and the reason in `error` for anything else. `line_numbers`, when given, receives the line of
// each point.
bool parse_curve_points_text(std::string_view text, std::vector<CurvePlainPoint>& points, std::string& error,
                             std::vector<size_t>* line_numbers = nullptr);

// Whether the points make a curve: 2 to 255 of them, multiples and times positive and finite,
// times falling and multiples rising from each point to the next. False with the reason in `error`,
// naming the point, or its line of `line_numbers` when given.
bool check_curve_points(const std::vector<CurvePlainPoint>& points, std::string& error,
                        const std::vector<size_t>* line_numbers = nullptr);

// The header and points of a curve file's content, as the loader would read them from its bytes.
Curves curves_of(const CurveFileContent& content);

// The bytes of the curve file of `content`, whose points check_curve_points has passed.
std::vector<uint8_t> curve_file_bytes(const CurveFileContent& content);
