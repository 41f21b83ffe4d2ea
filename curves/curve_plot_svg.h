#pragma once
// A curve drawn as a standalone SVG image, for a browser or a report: the plot of curve_plot.h on
// log-log axes with a grid at every decade (and lighter lines at 2 to 9 within it), the decades
// labelled, the samples as a line and the points as circles, the identification text as title.
#include <string>

#include "curves/curve_plot.h"

// The SVG document (UTF-8, with its XML declaration) of the plot, `width` x `height` pixels.
std::string curve_plot_svg(const CurvePlot& plot, int width = 800, int height = 560);
