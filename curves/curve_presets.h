#pragma once
// The standard inverse-time curves. IEC 60255: t = TMS x A / (M^p - 1), a formula curve of the
// relay with a = p and c = TMS x A. IEEE C37.112: t = TD x (A / (M^p - 1) + B), whose constant term
// the relay's formula lacks: it is made as a curve of points at the multiples asked for.
#include <span>
#include <string>
#include <string_view>

#include "curves/curve_writer.h"

enum class CurveFamily { iec, ieee };

struct CurvePreset {
    const char* name;  // as --preset takes it
    const char* title;
    CurveFamily family;
    double a, p, b;  // t = k (a / (M^p - 1) + b), k the TMS or the TD
};

// Every preset, IEC first.
std::span<const CurvePreset> curve_presets();
// The preset of `name` (as curve_presets() names them, case ignored), or none.
const CurvePreset* find_curve_preset(std::string_view name);

// The time of the preset's curve at multiple M with multiplier k (TMS or TD).
double preset_time(const CurvePreset& preset, double multiplier, double multiple);

// The content of a curve file for the preset: `count` points at multiples from `low` to `high`
// spaced evenly in logarithm, in order of decreasing time. An IEC curve is a formula curve with
// a = p and c = k x A; an IEEE curve is a curve of its points, and its header carries a = p and
// c = k x A for the identification text. False with the reason in `error` when the multiplier is not
// a positive number or the multiples or the count would not make a curve (as formula_points).
bool preset_content(const CurvePreset& preset, double multiplier, double low, double high, int count,
                    CurveFileContent& content, std::string& error);
