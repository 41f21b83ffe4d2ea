/*
 * Writes a plot as one SVG document by appending elements to a string. Two small functions map
 * multiples and times to pixels inside fixed margins, and everything placed by value goes through
 * them, so grid, labels, line and circles agree. SVG paints in document order, so the grid comes
 * first, then the frame and the texts, and the samples and points last, on top.
 */
#include "curves/curve_plot_svg.h"

#include <cmath>
#include <cstdio>

namespace {

// Text as XML character data: markup characters as entities, control characters left out.
std::string xml_text(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // Bytes from 0x7F upwards are dropped as well, so the result is pure ASCII and agrees
            // with the UTF-8 declaration whatever encoding the title had.
            if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) out += c;
        }
    }
    return out;
}

// Coordinates are written to a hundredth of a pixel.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

}  // namespace

std::string curve_plot_svg(const CurvePlot& plot, int width, int height) {
    // The margins leave room for the time labels on the left, the heading above and the multiple
    // labels below. At the default 800 x 560 the plot area is 690 x 450.
    const double left = 80, right = 30, top = 50, bottom = 60;
    const double plot_w = width - left - right, plot_h = height - top - bottom;
    const LogAxis x_axis = log_axis_of(plot_multiples(plot));
    const LogAxis y_axis = log_axis_of(plot_times(plot));
    // With an axis from 1 to 100 and the default width, multiple 10 lies at 80 + 0.5 * 690 = 425.
    auto px = [&](double m) { return left + x_axis.position(m) * plot_w; };
    // SVG's y grows downwards, so the position is inverted to put long times at the top.
    auto py = [&](double t) { return top + (1 - y_axis.position(t)) * plot_h; };

    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"sans-serif\" font-size=\"13\">\n";
    svg += "<title>Curve " + xml_text(plot.title) + "</title>\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
           "\" fill=\"white\"/>\n";

    // The grid: a line at each decade, lighter ones at 2 to 9 times it.
    svg += "<g id=\"grid\" stroke-width=\"1\">\n";
    // The last decade gets only its own line, as 2 to 9 times it would fall outside the frame. An
    // axis from 1 to 100 therefore has 9 + 9 + 1 = 19 lines.
    auto grid_lines = [&](const LogAxis& axis, bool vertical) {
        for (int d = axis.low_decade; d <= axis.high_decade; ++d)
            for (int k = 1; k <= (d < axis.high_decade ? 9 : 1); ++k) {
                double v = k * std::pow(10.0, d);
                std::string colour = k == 1 ? "#999999" : "#e0e0e0";
                if (vertical)
                    svg += "<line x1=\"" + number(px(v)) + "\" y1=\"" + number(top) + "\" x2=\"" + number(px(v)) +
                           "\" y2=\"" + number(top + plot_h) + "\" stroke=\"" + colour + "\"/>\n";
                else
                    svg += "<line x1=\"" + number(left) + "\" y1=\"" + number(py(v)) + "\" x2=\"" +
                           number(left + plot_w) + "\" y2=\"" + number(py(v)) + "\" stroke=\"" + colour + "\"/>\n";
            }
    };
    grid_lines(x_axis, true);
    grid_lines(y_axis, false);
    svg += "</g>\n";
    svg += "<rect x=\"" + number(left) + "\" y=\"" + number(top) + "\" width=\"" + number(plot_w) + "\" height=\"" +
           number(plot_h) + "\" fill=\"none\" stroke=\"black\"/>\n";

    // The decades' labels and the axes' names.
    svg += "<g id=\"labels\" fill=\"black\">\n";
    // These labels are centred on their grid lines, with the baseline 20 pixels below the frame.
    for (int d = x_axis.low_decade; d <= x_axis.high_decade; ++d)
        svg += "<text x=\"" + number(px(std::pow(10.0, d))) + "\" y=\"" + number(top + plot_h + 20) +
               "\" text-anchor=\"middle\">" + decade_label(d) + "</text>\n";
    // Anchoring at the end aligns the labels on the right, 8 pixels from the frame. The 4 pixels
    // added to y lower the baseline so that the digits sit roughly level with their line.
    for (int d = y_axis.low_decade; d <= y_axis.high_decade; ++d)
        svg += "<text x=\"" + number(left - 8) + "\" y=\"" + number(py(std::pow(10.0, d)) + 4) +
               "\" text-anchor=\"end\">" + decade_label(d) + "</text>\n";
    svg += "<text x=\"" + number(left + plot_w / 2) + "\" y=\"" + number(height - 15) +
           "\" text-anchor=\"middle\">multiple of the pick-up M</text>\n";
    // The rotation centre is the text's own anchor, so the axis name turns in place instead of
    // swinging away from the margin.
    svg += "<text x=\"20\" y=\"" + number(top + plot_h / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 20 " +
           number(top + plot_h / 2) + ")\">time t (s)</text>\n";
    svg += "<text x=\"" + number(left) + "\" y=\"30\" font-size=\"16\">Curve " + xml_text(plot.title) + "</text>\n";
    // The legend uses the colours of the polyline and the circles below, so a change of colour
    // must be made in both places. The dash is a numeric reference, which keeps the document
    // ASCII.
    svg += "<text x=\"" + number(left + plot_w) + "\" y=\"30\" text-anchor=\"end\"><tspan fill=\"#1f5fbf\">" +
           "&#8212; " + std::to_string(plot.samples.size()) + " samples</tspan>  <tspan fill=\"#c0392b\">o " +
           std::to_string(plot.points.size()) + " points</tspan></text>\n";
    svg += "</g>\n";

    // Without samples the element is left out altogether, so no polyline has an empty point list.
    if (!plot.samples.empty()) {
        svg += "<polyline id=\"samples\" fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"2\" points=\"";
        // Pairs are separated by a space, with none before the first.
        for (size_t i = 0; i < plot.samples.size(); ++i)
            svg += (i ? " " : "") + number(px(plot.samples[i].multiple)) + "," + number(py(plot.samples[i].time));
        svg += "\"/>\n";
    }
    // Circles follow the line so that they stay visible over it, and having no fill they let it
    // show through. The group is written even when there are no points.
    svg += "<g id=\"points\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\">\n";
    for (const CurvePlainPoint& p : plot.points)
        svg += "<circle cx=\"" + number(px(p.multiple)) + "\" cy=\"" + number(py(p.time)) + "\" r=\"4\"/>\n";
    svg += "</g>\n</svg>\n";
    return svg;
}
