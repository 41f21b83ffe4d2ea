#pragma once
// Curve files made from a formula or from a list of points, as the loader reads them: the
// 80-byte header, the points area (room for 255 points, the unused ones 0) and, when asked for,
// the finished table of samples at 60 Hz.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_table.h"

// A point of a curve in plain numbers: the multiple and the time in seconds.
struct CurvePlainPoint {
    double multiple = 0;
    double time = 0;
};

struct CurveFileContent {
    uint16_t number = 0;
    bool formula = false;  // the multiples come from t = c / (M^a - 1)
    double exponent = 0;   // a
    double constant = 0;   // c
    std::vector<CurvePlainPoint> points;  // in order of decreasing time
    bool with_table = false;  // the finished table follows the points
};

// Where the writer puts the points and the table.
constexpr uint32_t CURVE_WRITER_POINTS_AT = CURVE_HEADER_SIZE;
constexpr uint32_t CURVE_WRITER_TABLE_AT = CURVE_HEADER_SIZE + CURVE_POINTS_AREA;

// `count` points at multiples from `low` to `high`, spaced evenly in logarithm, with the times of
// t = c / (M^a - 1). False with the reason in `error` when a multiple is not a positive number,
// the count is not 2 to 255, or the formula gives no finite positive time at a multiple.
bool formula_points(double exponent, double constant, double low, double high, int count,
                    std::vector<CurvePlainPoint>& points, std::string& error);

// Points from text: one "multiple time" pair a line; blank lines and lines that begin with '#'
// are skipped. False with the line and the reason in `error` for anything else.
bool parse_curve_points_text(std::string_view text, std::vector<CurvePlainPoint>& points, std::string& error);

// Whether the points make a curve: 2 to 255 of them, multiples and times positive and finite,
// times falling from each point to the next. False with the reason in `error`.
bool check_curve_points(const std::vector<CurvePlainPoint>& points, std::string& error);

// The bytes of the curve file of `content`, whose points check_curve_points has passed.
std::vector<uint8_t> curve_file_bytes(const CurveFileContent& content);
