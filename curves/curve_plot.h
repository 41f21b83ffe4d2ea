#pragma once
// What a drawing of a curve shows, whatever draws it (the terminal grid of curve_plot_grid.h, the
// SVG of curve_plot_svg.h): the time-current characteristic on log-log axes, the file's points
// and the 256 samples as the relay reads them back from their codes and rates, with the decades
// of multiples and times marked.
#include <string>
#include <vector>

#include "curves/curve_table.h"

struct CurvePlot {
    std::string title;                     // the identification text
    std::vector<CurvePlainPoint> points;   // the file's points, longest time first
    std::vector<CurvePlainPoint> samples;  // the samples as the relay reads them back
};

// The plot of the curve in `curves` (header and points read, samples computed) with the samples
// read back at `frequency` hertz; without `with_points` (a finished table whose points were not
// read) the samples alone. Samples that code no finite time (a rate of 0), and points that no
// log-log axis can hold, are left out.
CurvePlot curve_plot_of(const Curves& curves, double frequency, bool with_points = true);

// A base-10 logarithmic axis from one decade to a higher one.
struct LogAxis {
    int low_decade = 0;   // 10^low_decade at the start of the axis
    int high_decade = 1;  // 10^high_decade at its end
    // Where `value` lies along the axis, 0 at its start and 1 at its end.
    double position(double value) const;
};

// The axis of whole decades that holds every value (positive and finite ones only); 1 to 10 when
// there is none.
LogAxis log_axis_of(const std::vector<double>& values);
// The multiples, and the times, of the plot's points and samples.
std::vector<double> plot_multiples(const CurvePlot& plot);
std::vector<double> plot_times(const CurvePlot& plot);

// The label of a decade: "0.01", "0.1", "1", "10", "100", ...
std::string decade_label(int decade);
