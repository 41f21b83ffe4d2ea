/*
 * Prepares a curve for drawing and supplies the scales that drawings share. curve_plot_of converts
 * the stored logarithms and the coded samples back to plain multiples and times, dropping values
 * that cannot be placed. plot_multiples and plot_times then gather the values of points and
 * samples together, so that log_axis_of gives one axis that covers both sets.
 */
#include "curves/curve_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CurvePlot curve_plot_of(const Curves& curves, double frequency, bool with_points) {
    CurvePlot plot;
    plot.title = curve_identification(curves.header);
    // The count is capped at the size of the point array, so a larger one in the header cannot
    // lead the loop past its end.
    size_t n = with_points ? std::min<size_t>(curves.header.point_count, MAX_CURVE_POINTS) : 0;
    for (size_t i = 0; i < n; ++i) {
        CurvePlainPoint p{std::pow(10.0, curves.curve_points[i].log_multiple),
                          std::pow(10.0, curves.curve_points[i].log_time)};
        // A point no log-log axis can hold (a logarithm that is no number or out of range).
        if (std::isfinite(p.multiple) && std::isfinite(p.time) && p.multiple > 0 && p.time > 0)
            plot.points.push_back(p);
    }
    for (const CurveSample& s : curves.curve_samples) {
        double t = coded_time(s.time_rate, frequency);
        if (std::isfinite(t)) plot.samples.push_back({coded_multiple(s.multiple_code), t});
    }
    return plot;
}

double LogAxis::position(double value) const {
    // On an axis from 0.1 to 100 the value 1 lies at (0 + 1) / 3, a third of the way. Values
    // outside the axis give results below 0 or above 1, as nothing is clamped here.
    return (std::log10(value) - low_decade) / double(high_decade - low_decade);
}

LogAxis log_axis_of(const std::vector<double>& values) {
    // The bounds start inverted, so low stays above high only if no value was usable.
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (double v : values)
        if (std::isfinite(v) && v > 0) {
            low = std::min(low, std::log10(v));
            high = std::max(high, std::log10(v));
        }
    if (low > high) return {};
    // A value a rounding away from a decade belongs to it.
    LogAxis axis{int(std::floor(low + 1e-9)), int(std::ceil(high - 1e-9))};
    // Values that all equal 10 give decade 1 at both ends. The axis is widened to 10 to 100, since
    // position would otherwise divide by zero.
    if (axis.high_decade <= axis.low_decade) axis.high_decade = axis.low_decade + 1;
    return axis;
}

std::vector<double> plot_multiples(const CurvePlot& plot) {
    std::vector<double> out;
    for (const auto* set : {&plot.points, &plot.samples})
        for (const CurvePlainPoint& p : *set) out.push_back(p.multiple);
    return out;
}

std::vector<double> plot_times(const CurvePlot& plot) {
    std::vector<double> out;
    for (const auto* set : {&plot.points, &plot.samples})
        for (const CurvePlainPoint& p : *set) out.push_back(p.time);
    return out;
}

// A negative decade needs as many decimals as its size: -2 is printed with two, as "0.01".
std::string decade_label(int decade) {
    char text[64];
    if (decade >= 0)
        std::snprintf(text, sizeof text, "%.0f", std::pow(10.0, decade));
    else
        std::snprintf(text, sizeof text, "%.*f", -decade, std::pow(10.0, decade));
    return text;
}
