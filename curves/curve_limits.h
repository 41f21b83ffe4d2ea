#pragma once
// What the relay's table can hold. Each sample keeps its multiple code and its time rate in 16
// bits: a multiple whose code passes 65535 (above sqrt(32767) / 4, about 45.254) or a time whose
// rate K / t passes 65535 (under K / 65535: 0.1583 s at 60 Hz, 0.19 s at 50 Hz) would reach the
// relay as a different curve. Such curves are refused, or clipped to the limits on request.
#include <cstddef>
#include <string>

#include "curves/curve_table.h"
#include "curves/curve_writer.h"

// The largest value a sample's word holds.
constexpr double CURVE_WORD_LIMIT = 65535;

// The shortest time a sample can code at `frequency` hertz: K / 65535.
double shortest_curve_time(double frequency);
// The largest multiple a sample can code: its code v^2 + 32768 (v = 4M) reaches 65535.
double largest_curve_multiple();

// The first sample of a table that would not fit, and how many do not.
struct CurveOverflow {
    size_t count = 0;     // samples whose code or rate passes 65535; 0 when the table fits
    size_t first = 0;     // the first of them
    double multiple = 0;  // its multiple and time
    double time = 0;
    bool by_rate = false;     // its time is too short (otherwise its multiple too large)
    double fit_multiple = 0;  // the curve fits from its first multiple up to this one
    double fit_time = 0;      // and from its first time down to this one
    bool fits() const { return count == 0; }
};

// Whether the 256 samples of `curves` (header and points) fit their words at `frequency`. A header
// whose point_count is outside 2 to 255 has no samples and fits.
CurveOverflow find_curve_overflow(const Curves& curves, double frequency);

// The refusal's words for an overflow, for the error output of the curve writer: the first sample
// that does not fit, its multiple and time, the limit it passes and the range of the curve that fits.
std::string curve_overflow_text(const CurveOverflow& overflow, double frequency);

// Ends the curve of `content` where it reaches a limit at `frequency`: the points beyond it are
// left out and a last point is put on the curve at the limit, so that every sample of the table
// fits. `clipped` receives how many samples of the table did not fit before. False with the reason
// in `error` when nothing of the curve fits (its first point is beyond a limit).
bool clip_curve_to_table(CurveFileContent& content, double frequency, size_t& clipped, std::string& error);
