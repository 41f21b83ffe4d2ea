/*
 * Checks a curve's samples against the 16-bit limit of the relay's table and can shorten the curve
 * until it fits. find_curve_overflow tests every sample and, when some fail, searches for the
 * point where the curve stops fitting. curve_overflow_text words that result as a refusal, and
 * clip_curve_to_table uses it to replace the end of the curve. A fit_time of 0 in an overflow
 * means that not even the first sample fits, and both callers test for it.
 */
#include "curves/curve_limits.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

std::string number_text(double v, const char* format = "%.6g") {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

bool sample_fits(const CurvePlainPoint& s, double frequency) {
    return multiple_code_value(s.multiple) <= CURVE_WORD_LIMIT &&
           time_rate_value(s.time, frequency) <= CURVE_WORD_LIMIT;
}

// The longest time of the curve (between its last point's time and its first's) from which on it
// no longer fits: found by halving in logarithms, since the multiple rises as the time falls.
// The time returned is on the side that fits.
double limit_time(const Curves& curves, double frequency) {
    // The caller must have checked that the first sample fits and that the curve has a valid point
    // count, since the search starts from the first point and indexes the last.
    size_t n = curves.header.point_count;
    double high = curves.curve_points[0].log_time;  // fits
    double low = curves.curve_points[n - 1].log_time;
    double shortest = std::log10(shortest_curve_time(frequency));
    // Times under the shortest one fail by their rate alone, so the search need not go below it.
    if (low < shortest) low = shortest;
    auto fits_at = [&](double log_t) {
        double t = std::pow(10.0, log_t);
        return sample_fits({curve_multiple_at(curves, t), t}, frequency);
    };
    if (fits_at(low)) return std::pow(10.0, low);
    // Throughout the loop high fits and low does not, and each pass moves one of them to the
    // middle. Eighty halvings take the gap down to the precision of a double, and high is returned
    // because it is the end known to fit.
    for (int i = 0; i < 80; ++i) {
        double mid = (high + low) / 2;
        (fits_at(mid) ? high : low) = mid;
    }
    return std::pow(10.0, high);
}

}  // namespace

double shortest_curve_time(double frequency) { return curve_rate_constant(frequency) / CURVE_WORD_LIMIT; }

// The code v^2 + 32768 solved for its limit: v = sqrt(65535 - 32768) = 181.02, and M = v / 4 =
// 45.254.
double largest_curve_multiple() { return std::sqrt(CURVE_WORD_LIMIT - 32768.0) / 4.0; }

CurveOverflow find_curve_overflow(const Curves& curves, double frequency) {
    CurveOverflow out;
    std::array<CurvePlainPoint, CURVE_SAMPLE_COUNT> samples;
    // A header without samples leaves the result as constructed, with count 0, which reads as
    // fitting.
    if (!curve_sample_points(curves, samples)) return out;
    for (size_t j = 0; j < samples.size(); ++j) {
        if (sample_fits(samples[j], frequency)) continue;
        if (out.count++ == 0) {
            out.first = j;
            out.multiple = samples[j].multiple;
            out.time = samples[j].time;
            // The rate takes precedence: a sample that breaks both limits is reported as too short
            // in time.
            out.by_rate = time_rate_value(samples[j].time, frequency) > CURVE_WORD_LIMIT;
        }
    }
    if (out.count > 0) {
        bool first_fits = sample_fits(samples[0], frequency);
        out.fit_time = first_fits ? limit_time(curves, frequency) : 0;
        out.fit_multiple = first_fits ? curve_multiple_at(curves, out.fit_time) : 0;
    }
    return out;
}

std::string curve_overflow_text(const CurveOverflow& o, double frequency) {
    std::string text = "sample " + std::to_string(o.first) + " of 256 (multiple " + number_text(o.multiple) +
                       ", time " + number_text(o.time) + " s) would not fit the relay's table: ";
    if (o.by_rate)
        text += "its time is under the shortest a sample holds, " +
                number_text(shortest_curve_time(frequency), "%.6f") + " s at " +
                number_text(frequency == 50 ? 50 : 60) + " Hz";
    else
        text += "its multiple is above the largest a sample holds, " + number_text(largest_curve_multiple(), "%.4f");
    text += " (" + std::to_string(o.count) + " samples do not fit); ";
    if (o.fit_time > 0)
        text += "the curve fits from its first point down to " + number_text(o.fit_time) + " s (multiple " +
                number_text(o.fit_multiple) + "); end it there, or give --clip";
    else
        text += "its first point is already beyond that";
    return text;
}

bool clip_curve_to_table(CurveFileContent& content, double frequency, size_t& clipped, std::string& error) {
    Curves curves = curves_of(content);
    CurveOverflow o = find_curve_overflow(curves, frequency);
    // The count is set before any return, so the caller receives it on failure too.
    clipped = o.count;
    if (o.fits()) return true;
    if (o.fit_time <= 0) {
        error = curve_overflow_text(o, frequency);
        return false;
    }
    // The new list is built apart, which leaves content unchanged if the clip fails. Points of 10,
    // 1 and 0.1 s with a fit_time of 0.1583 keep the first two and gain a last point at 0.1583 s.
    // The strict comparison keeps a point already at the limit from appearing twice.
    std::vector<CurvePlainPoint> kept;
    for (const CurvePlainPoint& p : content.points)
        if (p.time > o.fit_time) kept.push_back(p);
    kept.push_back({o.fit_multiple, o.fit_time});
    if (kept.size() < MIN_CURVE_POINTS) {
        error = "the curve fits the relay's table only at its first point";
        return false;
    }
    content.points = kept;
    return true;
}
