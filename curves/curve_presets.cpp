/*
 * Holds a table of standard inverse-time curves and turns one of them into the points of a curve
 * file. A preset is found by name, and preset_content then scales it by a multiplier and has
 * formula_points space the points between two multiples. The IEEE curves need a second pass,
 * because their constant term is not part of what formula_points computes.
 */
#include "curves/curve_presets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

// The three numbers are a, p and b of the time a / (M^p - 1) + b, and b is 0 for the IEC rows.
constexpr CurvePreset PRESETS[] = {
    {"iec-standard", "IEC standard inverse", CurveFamily::iec, 0.14, 0.02, 0},
    {"iec-very", "IEC very inverse", CurveFamily::iec, 13.5, 1, 0},
    {"iec-extremely", "IEC extremely inverse", CurveFamily::iec, 80, 2, 0},
    {"iec-long-time", "IEC long-time inverse", CurveFamily::iec, 120, 1, 0},
    {"ieee-moderately", "IEEE moderately inverse", CurveFamily::ieee, 0.0515, 0.02, 0.114},
    {"ieee-very", "IEEE very inverse", CurveFamily::ieee, 19.61, 2, 0.491},
    {"ieee-extremely", "IEEE extremely inverse", CurveFamily::ieee, 28.2, 2, 0.1217},
};

bool same_name(std::string_view a, std::string_view b) {
    // The casts matter because tolower is undefined for negative char values other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::span<const CurvePreset> curve_presets() { return PRESETS; }

const CurvePreset* find_curve_preset(std::string_view name) {
    for (const CurvePreset& p : PRESETS)
        if (same_name(p.name, name)) return &p;
    return nullptr;
}

// For iec-very with multiplier 1, multiple 10 gives 13.5 / 9 = 1.5 s. At multiple 1 the divisor is
// zero, so callers need multiples above it.
double preset_time(const CurvePreset& preset, double multiplier, double multiple) {
    return multiplier * (preset.a / (std::pow(multiple, preset.p) - 1) + preset.b);
}

bool preset_content(const CurvePreset& preset, double multiplier, double low, double high, int count,
                    CurveFileContent& content, std::string& error) {
    if (!std::isfinite(multiplier) || !(multiplier > 0)) {
        char text[64];
        std::snprintf(text, sizeof text, "%g", multiplier);
        error = std::string(preset.family == CurveFamily::iec ? "the TMS" : "the TD") +
                " must be a positive number, not " + text;
        return false;
    }
    // These two are stored before formula_points can fail, so content may be partly changed when
    // false is returned.
    content.exponent = preset.p;
    content.constant = multiplier * preset.a;
    // The inverse part of the curve at the asked multiples; the IEEE constant term is added after.
    if (!formula_points(preset.p, multiplier * preset.a, low, high, count, content.points, error)) return false;
    // The stored exponent and constant describe an IEC curve completely, but have no place for the
    // IEEE term b.
    content.formula = preset.family == CurveFamily::iec;
    // Each time is recomputed from the whole formula: ieee-very with multiplier 2 at multiple 2
    // gives 2 * (19.61 / 3 + 0.491) = 14.06 s.
    if (!content.formula)
        for (CurvePlainPoint& point : content.points) point.time = preset_time(preset, multiplier, point.multiple);
    return true;
}
