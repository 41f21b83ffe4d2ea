#include "curves/screens/curve_preview.h"

#include <cstdio>
#include <string>
#include <vector>

#include "curves/curve_plot.h"
#include "curves/curve_plot_grid.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "message_names.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace {

constexpr int COLOUR = 24;
constexpr const char* DOUBLE_FRAME = "\xCD\xBA\xC9\xBB\xBC\xC8";
// The grid's rows inside the frame: from row 2, under the identification text.
constexpr int GRID_ROW = 2, GRID_ROWS = CURVE_PREVIEW_ROWS - 6, GRID_COLUMN = 2,
              GRID_COLUMNS = CURVE_PREVIEW_COLUMNS - 4;

std::string screen_line(const std::u32string& line) {
    std::string out;
    for (char32_t c : line) {
        int b = text::unicode_to_cp437(c);
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

std::string seconds(double t) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g s", t);
    return text;
}

}  // namespace

bool preview_curve(const Curves& curves, std::string_view file) {
    set_palette();
    // A finished table is taken from the file without its points.
    bool computed = curves.curve_source.empty() || curves.curve_source[0] != '2';
    CurvePlot plot = curve_plot_of(curves, 60, computed);
    kit::OwnedWindow w(kit::create_window(CURVE_PREVIEW_ROWS, CURVE_PREVIEW_COLUMNS, COLOUR));
    if (w.get() < 0) return true;
    kit::set_visible_part(w, CURVE_PREVIEW_ROW, CURVE_PREVIEW_COLUMN, CURVE_PREVIEW_ROWS, CURVE_PREVIEW_COLUMNS, 0);
    kit::set_output_colour(w, COLOUR);
    kit::set_frame(w, DOUBLE_FRAME, COLOUR);
    kit::set_label(w, kit::SIDE_TOP, 0, text::program_text(msg::PREVIEW_TITLE), COLOUR);
    kit::show_window(w);

    // The time axis named above it, then the curve's identification text and its file.
    std::string time_axis = text::program_text(msg::PREVIEW_TIME_AXIS);
    kit::write_text(
        w, 1, GRID_COLUMN,
        time_axis + "   " + plot.title + "   " + text::program_text(msg::PREVIEW_FILE) + text::screen_text(file));
    std::vector<std::u32string> grid = curve_plot_grid(plot, GRID_COLUMNS, GRID_ROWS, PlotCells::blocks);
    for (size_t i = 0; i < grid.size(); ++i) kit::write_text(w, GRID_ROW + int(i), GRID_COLUMN, screen_line(grid[i]));
    if (!plot.samples.empty()) {
        // The samples run from the longest time to the shortest.
        std::string times = std::string(text::program_text(msg::PREVIEW_SHORTEST)) + " " +
                            seconds(plot.samples.back().time) + "   " + text::program_text(msg::PREVIEW_LONGEST) + " " +
                            seconds(plot.samples.front().time);
        kit::write_text(w, GRID_ROW + GRID_ROWS, GRID_COLUMN, times);
    }
    // The multiple's axis named at the right end of the row under its decades.
    std::string multiple_axis = text::program_text(msg::PREVIEW_MULTIPLE_AXIS);
    kit::write_text(w, GRID_ROW + GRID_ROWS, GRID_COLUMN + GRID_COLUMNS - int(multiple_axis.size()), multiple_axis);
    kit::write_text(w, CURVE_PREVIEW_ROWS - 3, GRID_COLUMN, text::program_text(msg::PREVIEW_KEYS));
    std::string help = help_key_hint();
    kit::write_text(w, CURVE_PREVIEW_ROWS - 3, GRID_COLUMN + GRID_COLUMNS - int(help.size()), help);
    int key = answer_key(help::CURVE_PREVIEW);
    kit::hide_window(w);
    return key != kit::keys::ESC;
}
