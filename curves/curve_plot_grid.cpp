/*
 * Draws a plot into rows of characters, working on a raster of dots finer than the cells. The
 * samples are joined into a line of dots, the dots of each cell are packed into one character, and
 * then decade marks, points, axes and labels are laid over the cells. That order matters, because
 * decade marks go only where the line left a space, while points and ticks replace what is there.
 * Look holds what differs between the cell styles, so the drawing steps are the same for all of
 * them.
 */
#include "curves/curve_plot_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "text/utf8.h"

namespace {

// Width of the times' labels, before the vertical axis.
constexpr int LABEL_WIDTH = 6;

// dots_across and dots_down say how many dots one cell holds, and the rest are the characters for
// axes, ticks, decade crossings and points.
struct Look {
    int dots_across, dots_down;
    char32_t vertical, horizontal, corner, y_tick, x_tick, grid, point;
};

Look look_of(PlotCells cells) {
    switch (cells) {
    case PlotCells::braille: return {2, 4, U'\u2502', U'\u2500', U'\u2514', U'\u2524', U'\u252C', U'\u00B7', U'o'};
    case PlotCells::blocks: return {1, 2, U'\u2502', U'\u2500', U'\u2514', U'\u2524', U'\u252C', U'\u00B7', U'o'};
    case PlotCells::ascii: break;
    }
    return {1, 1, U'|', U'-', U'+', U'+', U'+', U'.', U'o'};
}

// The character of a cell from its dots (bit y * across + x of `dots`).
char32_t cell_of(PlotCells cells, unsigned dots) {
    // An empty cell must be a plain space, not the blank braille pattern, because the decade marks
    // later look for a space.
    if (dots == 0) return U' ';
    switch (cells) {
    case PlotCells::braille: {
        // Braille dots 1-2-3-7 run down the left column, 4-5-6-8 down the right one.
        static const unsigned bit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        // Two dots side by side in the top row arrive as bits 0 and 1, which map to 0x01 and 0x08
        // and give U+2809.
        unsigned pattern = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                if (dots & (1u << (y * 2 + x))) pattern |= bit[y][x];
        return char32_t(0x2800 + pattern);
    }
    // Bit 0 is the upper half and bit 1 the lower, so 3 is the full block, 1 the upper half and
    // the remaining value 2 the lower half.
    case PlotCells::blocks: return dots == 3 ? U'\u2588' : dots == 1 ? U'\u2580' : U'\u2584';
    case PlotCells::ascii: break;
    }
    return U'*';
}

std::u32string wide(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

}  // namespace

std::vector<std::u32string> curve_plot_grid(const CurvePlot& plot, int columns, int rows, PlotCells cells) {
    // Raising small sizes to the minimum leaves at least 20 - 6 - 1 = 13 plot columns and 6 - 2 =
    // 4 plot rows, so the raster is never empty.
    columns = std::max(columns, CURVE_GRID_MIN_COLUMNS);
    rows = std::max(rows, CURVE_GRID_MIN_ROWS);
    const Look look = look_of(cells);
    const int width = columns - LABEL_WIDTH - 1;  // plot cells right of the axis
    const int height = rows - 2;                  // above the axis and its labels
    const LogAxis x_axis = log_axis_of(plot_multiples(plot));
    const LogAxis y_axis = log_axis_of(plot_times(plot));
    const int dots_x = width * look.dots_across, dots_y = height * look.dots_down;

    std::vector<std::u32string> grid(rows, std::u32string(columns, U' '));
    std::vector<unsigned> dots(size_t(width) * height, 0);
    // Scaling by dots_x - 1 puts the end of the axis on the last dot: 13 braille cells have 26
    // dots, numbered 0 to 25.
    auto dot_x = [&](double m) { return int(std::lround(x_axis.position(m) * (dots_x - 1))); };
    // Rows count downwards, so the position is inverted to put the longest times at the top.
    auto dot_y = [&](double t) { return int(std::lround((1 - y_axis.position(t)) * (dots_y - 1))); };
    auto set_dot = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= dots_x || y >= dots_y) return;
        int cx = x / look.dots_across, cy = y / look.dots_down;
        // In braille, dot x = 5, y = 6 falls in cell column 2, row 1, and sets bit (6 % 4) * 2 + 5
        // % 2 = 5.
        dots[size_t(cy) * width + cx] |= 1u << ((y % look.dots_down) * look.dots_across + x % look.dots_across);
    };

    // The samples as a line: each to the next, dot by dot.
    for (size_t i = 0; i < plot.samples.size(); ++i) {
        int x1 = dot_x(plot.samples[i].multiple), y1 = dot_y(plot.samples[i].time);
        // The first sample has no predecessor and is joined to itself, which sets its single dot.
        int x0 = x1, y0 = y1;
        if (i > 0) x0 = dot_x(plot.samples[i - 1].multiple), y0 = dot_y(plot.samples[i - 1].time);
        // Stepping along the longer side leaves no gaps: a move of 3 across and 6 down takes 6
        // steps. The minimum of 1 avoids dividing by zero when both ends share a dot.
        int steps = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
        for (int s = 0; s <= steps; ++s)
            set_dot(x0 + int(std::lround(double(x1 - x0) * s / steps)),
                    y0 + int(std::lround(double(y1 - y0) * s / steps)));
    }
    for (int cy = 0; cy < height; ++cy)
        for (int cx = 0; cx < width; ++cx)
            grid[cy][LABEL_WIDTH + 1 + cx] = cell_of(cells, dots[size_t(cy) * width + cx]);

    // Decades: ticks on the axes, labels beside them, a dot where two cross on an empty cell.
    std::vector<int> decade_rows, decade_columns;
    for (int d = y_axis.low_decade; d <= y_axis.high_decade; ++d)
        decade_rows.push_back(dot_y(std::pow(10.0, d)) / look.dots_down);
    for (int d = x_axis.low_decade; d <= x_axis.high_decade; ++d)
        decade_columns.push_back(dot_x(std::pow(10.0, d)) / look.dots_across);
    for (int cy : decade_rows)
        for (int cx : decade_columns)
            if (grid[cy][LABEL_WIDTH + 1 + cx] == U' ') grid[cy][LABEL_WIDTH + 1 + cx] = look.grid;
    for (const CurvePlainPoint& p : plot.points) {
        int x = dot_x(p.multiple), y = dot_y(p.time);
        if (x >= 0 && y >= 0 && x < dots_x && y < dots_y)
            grid[y / look.dots_down][LABEL_WIDTH + 1 + x / look.dots_across] = look.point;
    }

    for (int cy = 0; cy < height; ++cy) grid[cy][LABEL_WIDTH] = look.vertical;
    for (size_t i = 0; i < decade_rows.size(); ++i) {
        int cy = decade_rows[i];
        grid[cy][LABEL_WIDTH] = look.y_tick;
        std::u32string label = wide(decade_label(y_axis.low_decade + int(i)));
        if (label.size() > size_t(LABEL_WIDTH - 1)) label = label.substr(0, LABEL_WIDTH - 1);
        // Labels are right-aligned to end in column 4, which leaves column 5 blank before the axis
        // in column 6.
        grid[cy].replace(LABEL_WIDTH - 1 - label.size(), label.size(), label);
    }
    std::u32string& axis = grid[height];
    axis[LABEL_WIDTH] = look.corner;
    for (int cx = 0; cx < width; ++cx) axis[LABEL_WIDTH + 1 + cx] = look.horizontal;
    std::u32string& labels = grid[height + 1];
    int free_from = 0;
    for (size_t i = 0; i < decade_columns.size(); ++i) {
        int at = LABEL_WIDTH + 1 + decade_columns[i];
        axis[at] = look.x_tick;
        std::u32string label = wide(decade_label(x_axis.low_decade + int(i)));
        // A label that would pass the right edge is moved left: in 80 columns, "100" at column 79
        // starts at 77.
        int start = std::min(at, columns - int(label.size()));
        // A label that would touch the previous one is dropped, though its tick stays. free_from
        // includes one blank between labels.
        if (start < free_from) continue;
        labels.replace(start, label.size(), label);
        free_from = start + int(label.size()) + 1;
    }
    // The axis name M takes the last column only when no label reaches it.
    if (free_from <= columns - 1 && labels[columns - 1] == U' ') labels[columns - 1] = U'M';
    return grid;
}

std::string grid_line_utf8(const std::u32string& line) {
    std::string out;
    for (char32_t c : line) text::append_utf8(out, c);
    return out;
}
