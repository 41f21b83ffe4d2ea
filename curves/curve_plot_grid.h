#pragma once
// A curve drawn in character cells: the plot of curve_plot.h on log-log axes, for a terminal (in
// Unicode braille or block characters, or plain ASCII) and for the program's text screen (block
// and line characters that code page 437 has).
#include <string>
#include <vector>

#include "curves/curve_plot.h"

enum class PlotCells {
    braille,  // 2 x 4 dots a cell (Unicode braille), line characters for the axes
    blocks,   // 1 x 2 a cell (upper, lower and full block), all of them in code page 437
    ascii,    // one mark a cell, '|', '-' and '+' for the axes
};

// The smallest grid worth drawing.
constexpr int CURVE_GRID_MIN_COLUMNS = 20, CURVE_GRID_MIN_ROWS = 6;

// The plot in `rows` lines of `columns` cells (at least the minimum): the times' decades labelled
// at the left ("100", "10", "1", "0.1" seconds), the axes, the multiples' decades labelled under
// them, the samples as a line and the points marked 'o'. Every line is `columns` characters.
std::vector<std::u32string> curve_plot_grid(const CurvePlot& plot, int columns, int rows, PlotCells cells);

// A line of the grid in UTF-8, for a terminal.
std::string grid_line_utf8(const std::u32string& line);
