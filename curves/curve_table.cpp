/*
 * Turns curve files into curves, and curves into the coded table the relay follows. Header and
 * points pass between file bytes and structs field by field, so struct padding never reaches a
 * file. For a table, curve_sample_points steps through the times, curve_multiple_at finds the
 * multiple at each from the formula or the points, and encode_curve_sample packs both into words.
 * encode_curve_table then lays finished samples out in the relay's order. The functions keep no
 * state of their own: results go back to the caller or into its Curves.
 */
#include "curves/curve_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "os/little_endian.h"

namespace {

double le_double(const uint8_t* p) {
    uint64_t bits = 0;
    // Starting at the highest byte makes the result independent of the host's byte order.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    return std::bit_cast<double>(bits);
}

void put_le_double(uint8_t* p, double value) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(bits >> (8 * i));
}

void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The low 16 bits of a value cut toward zero. The relay's word holds no more; a value that is
// no number or infinite has no whole part to keep and codes as 0.
uint16_t low_word(double value) {
    if (!std::isfinite(value)) return 0;
    // fmod keeps the sign of its dividend, so a negative remainder is lifted into the word's
    // range: -1 becomes 65535. 70000.9 is cut to 70000 and becomes 4464.
    double whole = std::fmod(std::trunc(value), 65536.0);
    if (whole < 0) whole += 65536.0;
    return uint16_t(whole);
}

// Above this v = 4M the multiple code changes to its second form.
constexpr double CODE_FORM_SWITCH = 11.313;
constexpr double RATE_50_HZ = 12451.65;
constexpr double RATE_OTHER = 10376.375;

}  // namespace

CurveFileHeader parse_curve_header(const uint8_t* b) {
    CurveFileHeader h;
    std::memcpy(h.magic, b, sizeof h.magic);
    h.number = os::le16(b + CURVE_NUMBER_AT);
    h.formula = os::le16(b + CURVE_FORMULA_AT);
    h.exponent = le_double(b + CURVE_EXPONENT_AT);
    h.constant = le_double(b + CURVE_CONSTANT_AT);
    h.point_count = os::le16(b + CURVE_POINT_COUNT_AT);
    h.points_offset = os::le32(b + CURVE_POINTS_OFFSET_AT);
    h.has_data = os::le16(b + CURVE_HAS_DATA_AT);
    h.table_offset = os::le32(b + CURVE_TABLE_OFFSET_AT);
    return h;
}

void encode_curve_header(const CurveFileHeader& h, uint8_t* b) {
    // Clearing first gives the gaps between fields, such as bytes 6 to 19, a defined value.
    std::memset(b, 0, CURVE_HEADER_SIZE);
    std::memcpy(b, h.magic, sizeof h.magic);
    os::put_le16(b + CURVE_NUMBER_AT, h.number);
    os::put_le16(b + CURVE_FORMULA_AT, h.formula);
    put_le_double(b + CURVE_EXPONENT_AT, h.exponent);
    put_le_double(b + CURVE_CONSTANT_AT, h.constant);
    os::put_le16(b + CURVE_POINT_COUNT_AT, h.point_count);
    put_le32(b + CURVE_POINTS_OFFSET_AT, h.points_offset);
    os::put_le16(b + CURVE_HAS_DATA_AT, h.has_data);
    put_le32(b + CURVE_TABLE_OFFSET_AT, h.table_offset);
}

CurvePoint parse_curve_point(const uint8_t* b) { return {le_double(b), le_double(b + 8)}; }

void encode_curve_point(const CurvePoint& point, uint8_t* b) {
    put_le_double(b, point.log_multiple);
    put_le_double(b + 8, point.log_time);
}

// Bit 15 tells the two forms apart, which coded_multiple relies on. M = 2 gives v = 8 and 256 x 64
// = 16384; M = 3 gives v = 12 and 144 + 32768 = 32912. From a multiple of about 45.25, where v^2
// reaches 32768, the value no longer fits 16 bits and low_word wraps it.
double multiple_code_value(double multiple) {
    double v = 4.0 * multiple;
    return v > CODE_FORM_SWITCH ? v * v + 32768.0 : 256.0 * v * v;
}

// Short times give large rates: 0.1 s at 60 Hz gives 103763.75, which low_word wraps. A time of 0
// gives infinity, coded as 0.
double time_rate_value(double time, double frequency) { return curve_rate_constant(frequency) / time; }

CurveSample encode_curve_sample(double multiple, double time, double frequency) {
    return {low_word(multiple_code_value(multiple)), low_word(time_rate_value(time, frequency))};
}

double curve_rate_constant(double frequency) { return frequency == 50 ? RATE_50_HZ : RATE_OTHER; }

double coded_multiple(uint16_t code) {
    // The first form reaches 256 x 11.313^2 = 32763 at most, the second starts above 32896.
    double v = code < 32768 ? std::sqrt(code / 256.0) : std::sqrt(code - 32768.0);
    return v / 4.0;
}

double coded_time(uint16_t rate, double frequency) {
    // Rate 0 also results from times longer than K seconds, whose rate below 1 is cut to 0.
    if (rate == 0) return HUGE_VAL;
    return curve_rate_constant(frequency) / rate;
}

// Solves the curve's formula for M: a = 1, c = 13.5 and t = 13.5 give (1 + 1)^1 = 2. Neither the
// time nor the exponent may be 0.
double formula_multiple(double exponent, double constant, double time) {
    return std::pow(constant / time + 1.0, 1.0 / exponent);
}

size_t find_curve_segment(std::span<const CurvePoint> points, double log_time) {
    size_t n = points.size();
    if (n < 2) return 0;
    // Searching from the end gives a time shared by two segments to the later one: with logarithms
    // 1, 0.5 and 0, L = 0.5 returns 1.
    for (size_t i = n - 1; i-- > 0;)
        if (points[i].log_time >= log_time && log_time >= points[i + 1].log_time) return i;
    // In no segment: the end whose outer point lies nearer.
    double to_first = std::fabs(log_time - points[0].log_time);
    double to_last = std::fabs(log_time - points[n - 1].log_time);
    return to_first <= to_last ? 0 : n - 2;
}

double interpolated_multiple(std::span<const CurvePoint> points, double time) {
    if (points.size() < 2) return 1.0;
    // A time outside the points is extrapolated along the end segment. Between (M 2, 10 s) and (M
    // 20, 1 s), 3.162 s has l = 0.5, so y = 0.301 + 0.5 and M is about 6.32.
    double l = std::log10(time);
    size_t i = find_curve_segment(points, l);
    const CurvePoint& a = points[i];
    const CurvePoint& b = points[i + 1];
    double span = b.log_time - a.log_time;
    // Two points of one time give a vertical line: its first multiple.
    double y =
        span == 0 ? a.log_multiple : a.log_multiple + (l - a.log_time) * (b.log_multiple - a.log_multiple) / span;
    return std::pow(10.0, y);
}

double curve_multiple_at(const Curves& curves, double time) {
    if (curves.header.formula != 0) return formula_multiple(curves.header.exponent, curves.header.constant, time);
    // The clamp keeps the span inside the array whatever count a header carries.
    size_t n = std::clamp<size_t>(curves.header.point_count, MIN_CURVE_POINTS, MAX_CURVE_POINTS);
    return interpolated_multiple(std::span<const CurvePoint>(curves.curve_points.data(), n), time);
}

bool curve_sample_points(const Curves& curves, std::array<CurvePlainPoint, CURVE_SAMPLE_COUNT>& samples,
                         double* step_factor) {
    size_t n = curves.header.point_count;
    if (n < MIN_CURVE_POINTS || n > MAX_CURVE_POINTS) return false;
    const CurvePoint& first = curves.curve_points[0];
    const CurvePoint& last = curves.curve_points[n - 1];
    // The factor is 1/256, so the 256 samples end one step short of the last point. From 10 s to 1
    // s, r is about 1.009 and the last sample lies near 1.009 s.
    double r = std::pow(10.0, (first.log_time - last.log_time) * 0.00390625);
    double k = 1.0 / r;
    if (step_factor) *step_factor = k;
    double t = std::pow(10.0, first.log_time);
    // Sample 0 is the first point itself, even for a formula curve; the formula serves from sample
    // 1 on.
    samples[0] = {std::pow(10.0, first.log_multiple), t};
    for (size_t j = 1; j < CURVE_SAMPLE_COUNT; ++j) {
        t *= k;
        samples[j] = {curve_multiple_at(curves, t), t};
    }
    return true;
}

bool compute_curve_table(Curves& curves, double frequency) {
    std::array<CurvePlainPoint, CURVE_SAMPLE_COUNT> samples;
    double step = 0;
    if (!curve_sample_points(curves, samples, &step)) return false;
    curves.step_factor = step;
    for (size_t j = 0; j < CURVE_SAMPLE_COUNT; ++j)
        curves.curve_samples[j] = encode_curve_sample(samples[j].multiple, samples[j].time, frequency);
    return true;
}

namespace {

// One value of the identification text in a field of `width` characters: two decimals, zero-filled,
// as the relay has always shown them; a value that two decimals would not show takes as many
// decimals as the field has room for.
std::string id_field(double value, int width) {
    // Room for the widest a double can print with its decimals.
    char text[330];
    std::snprintf(text, sizeof text, "%0*.2f", width, value);
    double hundredths = value * 100;
    // The tolerance absorbs binary rounding, so 0.14 counts as two decimals. 0.014 gives 1.4
    // hundredths and goes on to the search below.
    if (!std::isfinite(value) ||
        std::fabs(hundredths - std::round(hundredths)) <= 1e-6 * std::max(1.0, std::fabs(hundredths)))
        return text;
    std::string best = text;
    // Starts with room for one digit and the point, then gives up decimals until the text fits: at
    // width 6, 12.345 is too long with four and fits with three. If none fits, the two-decimal
    // text stands.
    for (int decimals = width - 2; decimals > 2; --decimals) {
        char wider[330];
        int length = std::snprintf(wider, sizeof wider, "%0*.*f", width, decimals, value);
        if (length > 0 && length <= width) return wider;
    }
    return best;
}

}  // namespace

std::string curve_identification(const CurveFileHeader& h) {
    char head[8];
    std::snprintf(head, sizeof head, "%02X%c", unsigned(h.number), h.formula != 0 ? 'C' : 'L');
    return head + id_field(h.exponent, 5) + id_field(h.constant, 6);
}

void encode_curve_table(std::span<const CurveSample> samples, std::span<uint8_t> out) {
    std::fill(out.begin(), out.end(), uint8_t(0));
    // The rates start at word m, not at a fixed place: 1024 bytes put them at byte 512, 400 bytes
    // hold 100 samples and put them at byte 200.
    size_t m = std::min(out.size() / CURVE_SAMPLE_SIZE, samples.size());
    auto put_high_first = [&out](size_t word, uint16_t v) {
        out[2 * word] = uint8_t(v >> 8);
        out[2 * word + 1] = uint8_t(v);
    };
    for (size_t k = 0; k < m; ++k) {
        put_high_first(k, samples[k].multiple_code);
        put_high_first(m + k, samples[k].time_rate);
    }
}
