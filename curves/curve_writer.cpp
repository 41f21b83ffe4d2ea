/*
 * Builds the bytes of a curve file from plain multiples and times. Points come from formula_points
 * or from parse_curve_points_text, which judges only how a line is written; check_curve_points
 * then judges whether the values make a curve. curves_of converts content into the logarithms and
 * header of a Curves, and curve_file_bytes serializes that, adding a computed table on request.
 * Those last two report no errors, so the checks must come before them. Failures elsewhere return
 * false with a reason in the caller's string.
 */
#include "curves/curve_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Refuses infinity and NaN too, which matters because from_chars accepts "inf" and "nan" as
// numbers.
bool positive_number(double v) { return std::isfinite(v) && v > 0; }

std::string number_text(double v) {
    char text[64];
    // %g shows six significant digits, so two values that differ only beyond them read the same in
    // a message.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One number of a line; advances `at` past it and past the blanks and the one comma that may
// follow it.
bool take_number(std::string_view line, size_t& at, double& value) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) return false;
    const char* first = line.data() + at;
    const char* last = line.data() + line.size();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    auto [end, ec] = std::from_chars(first, last, value);
    // The number must end at a blank, a comma or the end of the line, so "2x" is refused rather
    // than read as 2.
    if (ec != std::errc() || (end != last && *end != ' ' && *end != '\t' && *end != ',')) return false;
    at = size_t(end - line.data());
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    // Only one comma is taken: in "2,,10" the second is left for the next call, where from_chars
    // fails on it.
    if (at < line.size() && line[at] == ',') ++at;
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
    if (!positive_number(exponent)) {
        error = "the exponent a of t = c / (M^a - 1) must be a positive number, not " + number_text(exponent);
        return false;
    }
    if (!positive_number(constant)) {
        error = "the constant c of t = c / (M^a - 1) must be a positive number, not " + number_text(constant);
        return false;
    }
    if (!positive_number(low) || !positive_number(high)) {
        error = "the multiples must be positive numbers";
        return false;
    }
    // Written as a negated comparison, like the test of `low` below, so that equal multiples are
    // refused too.
    if (!(low < high)) {
        error = "the lowest multiple (" + number_text(low) + ") must be below the highest (" + number_text(high) + ")";
        return false;
    }
    if (!(low > 1)) {
        error = "the multiples must be above 1: at multiple " + number_text(low) + " the curve has no finite time";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Equal steps in the logarithm are equal ratios: 2 to 32 with count 5 gives 2, 4, 8, 16,
        // 32. The count check above keeps count - 1 from being 0.
        double m = std::pow(10.0, std::log10(low) + (std::log10(high) - std::log10(low)) * i / (count - 1));
        // The trip through log10 and pow can miss `high` by a rounding error, so the last multiple
        // is set exactly.
        if (i == count - 1) m = high;
        double power = std::pow(m, exponent);
        double t = constant / (power - 1);
        // A tiny exponent can round M^a to 1 and make the time infinite; a huge one can overflow
        // M^a and make the time 0. Both are caught here.
        if (!(power > 1) || !positive_number(t)) {
            error = "the formula gives no finite positive time at multiple " + number_text(m) +
                    " (M^a = " + number_text(power) + ")";
            // Points already made are dropped, so a failure never leaves part of a curve behind.
            points.clear();
            return false;
        }
        points.push_back({m, t});
    }
    return true;
}

bool parse_curve_points_text(std::string_view text, std::vector<CurvePlainPoint>& points, std::string& error,
                             std::vector<size_t>* line_numbers) {
    points.clear();
    if (line_numbers) line_numbers->clear();
    size_t line_number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view whole = text.substr(0, end);
        // A last line without a newline takes all that remains and ends the loop; a newline at the
        // very end adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank and comment lines are skipped, so the numbers in messages match the
        // text as the user sees it.
        ++line_number;
        if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
        // A comment runs from '#' to the end of the line.
        std::string_view line = whole.substr(0, whole.find('#'));
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        size_t at = 0;
        CurvePlainPoint p;
        // After two numbers `at` is at least 1, so line[at - 1] below is valid. It is ',' just
        // when take_number took a comma after the time: "2, 10" ends on '0' and passes, while "2
        // 10 7" fails because of what remains.
        bool ok = take_number(line, at, p.multiple) && take_number(line, at, p.time);
        // The comma after the time ("2, 10,") is no separator of anything.
        if (ok) ok = line.find_first_not_of(" \t", at) == std::string_view::npos && line[at - 1] != ',';
        if (!ok) {
            error = "line " + std::to_string(line_number) +
                    ": expected \"multiple time\" or \"multiple, time\", found \"" + std::string(whole.substr(0, 60)) +
                    "\"";
            points.clear();
            if (line_numbers) line_numbers->clear();
            return false;
        }
        // Tested before adding, so 255 points pass and the message names the line of the 256th.
        if (points.size() == MAX_CURVE_POINTS) {
            error = "line " + std::to_string(line_number) + ": more than 255 points";
            points.clear();
            if (line_numbers) line_numbers->clear();
            return false;
        }
        points.push_back(p);
        if (line_numbers) line_numbers->push_back(line_number);
    }
    return true;
}

bool check_curve_points(const std::vector<CurvePlainPoint>& points, std::string& error,
                        const std::vector<size_t>* line_numbers) {
    if (points.size() < MIN_CURVE_POINTS || points.size() > MAX_CURVE_POINTS) {
        error = "a curve has 2 to 255 points, not " + std::to_string(points.size());
        return false;
    }
    // Names a point by its line in the source text when known, otherwise by its position counted
    // from 1.
    auto where = [line_numbers](size_t i) {
        if (line_numbers && i < line_numbers->size()) return "line " + std::to_string((*line_numbers)[i]);
        return "point " + std::to_string(i + 1);
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const CurvePlainPoint& p = points[i];
        if (!positive_number(p.multiple) || !positive_number(p.time)) {
            error = where(i) + ": the multiple and the time must be positive numbers";
            return false;
        }
        // Equal times are refused as well, since two points of one time would be a vertical line
        // with no single multiple.
        if (i > 0 && !(p.time < points[i - 1].time)) {
            error = where(i) + ": the times must fall from each point to the next (" + number_text(points[i - 1].time) +
                    " s, then " + number_text(p.time) + " s)";
            return false;
        }
        if (i > 0 && !(p.multiple > points[i - 1].multiple)) {
            error = where(i) + ": the multiples must rise as the times fall (multiple " +
                    number_text(points[i - 1].multiple) + ", then " + number_text(p.multiple) + ")";
            return false;
        }
    }
    return true;
}

Curves curves_of(const CurveFileContent& content) {
    Curves curves;
    CurveFileHeader& h = curves.header;
    std::copy(std::begin(CURVE_MAGIC), std::end(CURVE_MAGIC), h.magic);
    h.number = content.number;
    h.formula = content.formula ? 1 : 0;
    h.exponent = content.exponent;
    h.constant = content.constant;
    // The cap keeps the loop below inside curve_points; points past 255 are left out.
    h.point_count = uint16_t(std::min(content.points.size(), MAX_CURVE_POINTS));
    h.points_offset = CURVE_WRITER_POINTS_AT;
    h.has_data = 1;
    h.table_offset = content.with_table ? CURVE_WRITER_TABLE_AT : 0;
    // log10 needs values above 0, which check_curve_points ensures.
    for (size_t i = 0; i < h.point_count; ++i)
        curves.curve_points[i] = {std::log10(content.points[i].multiple), std::log10(content.points[i].time)};
    return curves;
}

std::vector<uint8_t> curve_file_bytes(const CurveFileContent& content) {
    Curves curves = curves_of(content);
    const CurveFileHeader& h = curves.header;
    // The points area has its full size whatever the count, so a file is 4160 bytes, or 5184 with
    // a table. The zero fill covers the unused points.
    std::vector<uint8_t> bytes(CURVE_WRITER_TABLE_AT + (content.with_table ? CURVE_TABLE_SIZE : 0), 0);
    encode_curve_header(h, bytes.data());
    for (size_t i = 0; i < h.point_count; ++i)
        encode_curve_point(curves.curve_points[i], bytes.data() + CURVE_WRITER_POINTS_AT + i * CURVE_POINT_SIZE);
    if (content.with_table && compute_curve_table(curves, content.frequency)) {
        uint8_t* p = bytes.data() + CURVE_WRITER_TABLE_AT;
        // In the file each sample keeps its two words together, low byte first, unlike
        // encode_curve_table, which groups the codes before the rates and puts the high byte
        // first.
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
