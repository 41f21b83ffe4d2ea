#include "curves/curve_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

bool positive_number(double v) { return std::isfinite(v) && v > 0; }

std::string number_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One number of a line; advances `at` past it.
bool take_number(std::string_view line, size_t& at, double& value) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) return false;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || (end != last && *end != ' ' && *end != '\t')) return false;
    at = size_t(end - line.data());
    return true;
}

}  // namespace

bool formula_points(double exponent, double constant, double low, double high, int count,
                    std::vector<CurvePlainPoint>& points, std::string& error) {
    points.clear();
    if (count < int(MIN_CURVE_POINTS) || count > int(MAX_CURVE_POINTS)) {
        error = "a curve has 2 to 255 points, not " + std::to_string(count);
        return false;
    }
    if (!positive_number(low) || !positive_number(high)) {
        error = "the multiples must be positive numbers";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        double m = std::pow(10.0, std::log10(low) + (std::log10(high) - std::log10(low)) * i / (count - 1));
        if (i == count - 1) m = high;
        double power = std::pow(m, exponent);
        double t = constant / (power - 1);
        if (!(power > 1) || !positive_number(t)) {
            error = "the formula gives no finite positive time at multiple " + number_text(m) + " (M^a = " +
                    number_text(power) + ")";
            points.clear();
            return false;
        }
        points.push_back({m, t});
    }
    return true;
}

bool parse_curve_points_text(std::string_view text, std::vector<CurvePlainPoint>& points, std::string& error) {
    points.clear();
    size_t line_number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string_view::npos || line[lead] == '#') continue;
        size_t at = 0;
        CurvePlainPoint p;
        bool ok = take_number(line, at, p.multiple) && take_number(line, at, p.time);
        if (ok) {
            size_t rest = line.find_first_not_of(" \t", at);
            ok = rest == std::string_view::npos;
        }
        if (!ok) {
            error = "line " + std::to_string(line_number) + ": expected \"multiple time\", found \"" +
                    std::string(line.substr(0, 60)) + "\"";
            points.clear();
            return false;
        }
        if (points.size() == MAX_CURVE_POINTS) {
            error = "more than 255 points";
            points.clear();
            return false;
        }
        points.push_back(p);
    }
    return true;
}

bool check_curve_points(const std::vector<CurvePlainPoint>& points, std::string& error) {
    if (points.size() < MIN_CURVE_POINTS || points.size() > MAX_CURVE_POINTS) {
        error = "a curve has 2 to 255 points, not " + std::to_string(points.size());
        return false;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        const CurvePlainPoint& p = points[i];
        if (!positive_number(p.multiple) || !positive_number(p.time)) {
            error = "point " + std::to_string(i + 1) + ": the multiple and the time must be positive numbers";
            return false;
        }
        if (i > 0 && !(p.time < points[i - 1].time)) {
            error = "point " + std::to_string(i + 1) + ": the times must fall from each point to the next (" +
                    number_text(points[i - 1].time) + " s, then " + number_text(p.time) + " s)";
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> curve_file_bytes(const CurveFileContent& content) {
    Curves curves;
    CurveFileHeader& h = curves.header;
    std::memcpy(h.magic, CURVE_MAGIC, sizeof h.magic);
    h.number = content.number;
    h.formula = content.formula ? 1 : 0;
    h.exponent = content.formula ? content.exponent : 0;
    h.constant = content.formula ? content.constant : 0;
    h.point_count = uint16_t(std::min(content.points.size(), MAX_CURVE_POINTS));
    h.points_offset = CURVE_WRITER_POINTS_AT;
    h.has_data = 1;
    h.table_offset = content.with_table ? CURVE_WRITER_TABLE_AT : 0;
    for (size_t i = 0; i < h.point_count; ++i)
        curves.curve_points[i] = {std::log10(content.points[i].multiple), std::log10(content.points[i].time)};

    std::vector<uint8_t> bytes(CURVE_WRITER_TABLE_AT + (content.with_table ? CURVE_TABLE_SIZE : 0), 0);
    encode_curve_header(h, bytes.data());
    for (size_t i = 0; i < h.point_count; ++i)
        encode_curve_point(curves.curve_points[i], bytes.data() + CURVE_WRITER_POINTS_AT + i * CURVE_POINT_SIZE);
    if (content.with_table && compute_curve_table(curves, 60)) {
        uint8_t* p = bytes.data() + CURVE_WRITER_TABLE_AT;
        for (const CurveSample& s : curves.curve_samples) {
            p[0] = uint8_t(s.multiple_code);
            p[1] = uint8_t(s.multiple_code >> 8);
            p[2] = uint8_t(s.time_rate);
            p[3] = uint8_t(s.time_rate >> 8);
            p += CURVE_SAMPLE_SIZE;
        }
    }
    return bytes;
}
