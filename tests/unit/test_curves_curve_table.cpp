// The curve table: sample coding, the formula and the line through points, and the table the
// relay receives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "curves/curve_table.h"

namespace {

Curves curve_of_points(std::vector<CurvePoint> points, uint16_t formula = 0, double a = 0, double c = 0) {
    Curves curves;
    curves.header.formula = formula;
    curves.header.exponent = a;
    curves.header.constant = c;
    curves.header.point_count = uint16_t(points.size());
    for (size_t i = 0; i < points.size(); ++i) curves.curve_points[i] = points[i];
    return curves;
}

// The two-point curve from (multiple 1, time 100 s) to (multiple 10, time 1 s).
Curves two_point_curve() { return curve_of_points({{0, 2}, {1, 0}}); }

TEST(CurveTable, NumericCases) {
    struct Case {
        const char* name;
        CurveSample got;
        uint16_t code, rate;
    };
    Curves two = two_point_curve();
    ASSERT_TRUE(compute_curve_table(two, 60));
    Curves two_50 = two_point_curve();
    ASSERT_TRUE(compute_curve_table(two_50, 50));
    const double formula_m = formula_multiple(0.02, 0.14, 10);
    const Case cases[] = {
        {"two points, sample 0 at 60 Hz", two.curve_samples[0], 4096, 103},
        {"two points, sample 1 at 60 Hz", two.curve_samples[1], 4170, 105},
        {"two points, sample 255 at 60 Hz", two.curve_samples[255], 34339, 10191},
        {"two points, sample 0 at 50 Hz", two_50.curve_samples[0], 4096, 124},
        {"formula 0.02 / 0.14 at t = 10", encode_curve_sample(formula_m, 10, 60), 16449, 1037},
        {"v = 11.313 keeps the 256 v^2 form", encode_curve_sample(11.313 / 4, 1, 60), 32763, 10376},
        {"v = 11.314 takes the v^2 + 32768 form", encode_curve_sample(11.314 / 4, 1, 60), 32896, 10376},
        // 200^2 + 32768 = 72768 and 10376.375 / 0.1 = 103763: their low 16 bits.
        {"above 65535 the low 16 bits stay", encode_curve_sample(50, 0.1, 60), 72768 - 65536, 103763 - 65536},
        {"no number codes as 0", encode_curve_sample(NAN, 0, 60), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got.multiple_code, c.code);
        EXPECT_EQ(c.got.time_rate, c.rate);
    }
    EXPECT_NEAR(two.step_factor, 0.98217, 1e-5);
    EXPECT_DOUBLE_EQ(two.step_factor, std::pow(10.0, -2.0 / 256));
    EXPECT_NEAR(formula_m, 2.004, 1e-3);
}

TEST(CurveTable, ATimeOfAnInnerPointTakesTheLaterSegmentAndTheSameMultiple) {
    // Times 100, 10 and 1 s; the bend at 10 s.
    std::vector<CurvePoint> points = {{0, 2}, {0.25, 1}, {1, 0}};
    EXPECT_EQ(find_curve_segment(points, 1.0), 1u);
    // Both segments end at the inner point: the multiple is the point's own.
    EXPECT_NEAR(interpolated_multiple(points, 10), std::pow(10.0, 0.25), 1e-12);
    std::vector<CurvePoint> first_only(points.begin(), points.begin() + 2);
    EXPECT_NEAR(interpolated_multiple(first_only, 10), std::pow(10.0, 0.25), 1e-12);
    EXPECT_EQ(find_curve_segment(points, 1.5), 0u);
    EXPECT_EQ(find_curve_segment(points, 0.5), 1u);
}

TEST(CurveTable, ATimeInNoSegmentTakesTheNearestEndSegment) {
    struct Case {
        const char* name;
        std::vector<CurvePoint> points;
        double log_time;
        size_t segment;
    } cases[] = {
        {"longer than the first point", {{0, 2}, {0.5, 1}, {1, 0}}, 3.0, 0},
        {"shorter than the last point", {{0, 2}, {0.5, 1}, {1, 0}}, -1.0, 1},
        // Times that rise again: 1.5 lies in no segment and nearer to the last point (1).
        {"points whose times do not fall", {{0, 2}, {0.5, 0}, {1, 1}}, -0.5, 1},
        {"nearer the first of rising points", {{0, 0}, {0.5, 1}, {1, 2}}, -0.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t s = find_curve_segment(c.points, c.log_time);
        EXPECT_EQ(s, c.segment);
        EXPECT_LT(s + 1, c.points.size());
        EXPECT_TRUE(std::isfinite(interpolated_multiple(c.points, std::pow(10.0, c.log_time))));
    }
    // Two points of one time: a vertical line, no division by zero.
    std::vector<CurvePoint> flat = {{0, 1}, {1, 1}};
    EXPECT_DOUBLE_EQ(interpolated_multiple(flat, 10), 1.0);
}

TEST(CurveTable, APointCountOutside2To255ComputesNothing) {
    for (uint16_t n : {0, 1, 256, 65535}) {
        SCOPED_TRACE(n);
        Curves curves = two_point_curve();
        curves.header.point_count = n;
        curves.curve_samples[7] = {1, 2};
        EXPECT_FALSE(compute_curve_table(curves, 60));
        EXPECT_EQ(curves.curve_samples[7].multiple_code, 1);
        EXPECT_EQ(curves.curve_samples[7].time_rate, 2);
    }
    Curves most = curve_of_points(std::vector<CurvePoint>(255, CurvePoint{0.5, 1}));
    most.curve_points[254] = {1, 0};
    EXPECT_TRUE(compute_curve_table(most, 60));
}

TEST(CurveTable, TheTableSentHoldsTheCodesThenTheRatesHighByteFirst) {
    std::array<CurveSample, CURVE_SAMPLE_COUNT> samples;
    for (size_t k = 0; k < samples.size(); ++k) samples[k] = {uint16_t(0x1100 + k), uint16_t(0xA000 + k)};
    std::vector<uint8_t> out(CURVE_TABLE_SIZE, 0xEE);
    encode_curve_table(samples, out);
    for (size_t k = 0; k < 256; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out[2 * k], uint8_t((0x1100 + k) >> 8));
        EXPECT_EQ(out[2 * k + 1], uint8_t(0x1100 + k));
        EXPECT_EQ(out[512 + 2 * k], 0xA0);
        EXPECT_EQ(out[512 + 2 * k + 1], uint8_t(k));
    }
    // A shorter item holds fewer samples: codes and rates of 10 samples, then the odd bytes 0.
    std::vector<uint8_t> small(42, 0xEE);
    encode_curve_table(samples, small);
    EXPECT_EQ(small[0], 0x11);
    EXPECT_EQ(small[19], 0x09);  // code of sample 9, low byte
    EXPECT_EQ(small[20], 0xA0);  // rate of sample 0
    EXPECT_EQ(small[39], 0x09);  // rate of sample 9, low byte
    EXPECT_EQ(small[40], 0);
    EXPECT_EQ(small[41], 0);
    // A larger one holds the 256 samples and zeros after them.
    std::vector<uint8_t> large(CURVE_TABLE_SIZE + 8, 0xEE);
    encode_curve_table(samples, large);
    EXPECT_EQ(large[511], 0xFF);
    EXPECT_EQ(large[1023], 0xFF);
    EXPECT_EQ(large[1024], 0);
}

TEST(CurveTable, TheIdentificationTextNamesNumberKindExponentAndConstant) {
    CurveFileHeader h;
    h.number = 5;
    h.formula = 1;
    h.exponent = 0.02;
    h.constant = 0.14;
    EXPECT_EQ(curve_identification(h), "05C00.02000.14");
    h.number = 0x1AB;
    h.formula = 0;
    h.exponent = 2;
    h.constant = 80;
    EXPECT_EQ(curve_identification(h), "1ABL02.00080.00");
    h.exponent = 1e300;  // a text far longer than any item: whole here, cut where it is stored
    EXPECT_GT(curve_identification(h).size(), 300u);
}

// The IEC inverse-time curves at time multiplier 1: t = c / (M^a - 1).
struct IecCurve {
    const char* name;
    double a, c;
    // Times at multiples 2, 5, 10 and 20 from the standard's tables.
    double t2, t5, t10, t20;
};
const IecCurve IEC_CURVES[] = {
    {"standard inverse", 0.02, 0.14, 10.029, 4.2797, 2.9706, 2.2674},
    {"very inverse", 1, 13.5, 13.5, 3.375, 1.5, 0.7105},
    {"extremely inverse", 2, 80, 26.6667, 3.3333, 0.8081, 0.2005},
};

TEST(CurveTable, IecCurvesFollowTheirFormula) {
    for (const IecCurve& iec : IEC_CURVES) {
        SCOPED_TRACE(iec.name);
        // The formula solved for M gives back the multiples of the standard's times.
        const std::pair<double, double> at[] = {{2, iec.t2}, {5, iec.t5}, {10, iec.t10}, {20, iec.t20}};
        for (auto [m, t] : at) EXPECT_NEAR(formula_multiple(iec.a, iec.c, t), m, m * 2e-3) << "M = " << m;

        // A formula file whose points run from multiple 2 to 20: every sample's coded multiple
        // lies on the curve at the sample's time.
        auto point = [&](double m) { return CurvePoint{std::log10(m), std::log10(iec.c / (std::pow(m, iec.a) - 1))}; };
        Curves curves = curve_of_points({point(2), point(20)}, 1, iec.a, iec.c);
        ASSERT_TRUE(compute_curve_table(curves, 60));
        double t = iec.t2;
        for (size_t j = 0; j < CURVE_SAMPLE_COUNT; ++j) {
            if (j > 0) t *= curves.step_factor;
            if (j % 51 != 0 && j != 255) continue;
            SCOPED_TRACE("sample " + std::to_string(j));
            const CurveSample& s = curves.curve_samples[j];
            double v =
                s.multiple_code > 32768 ? std::sqrt(s.multiple_code - 32768.0) : std::sqrt(s.multiple_code / 256.0);
            double m = v / 4;
            EXPECT_NEAR(iec.c / (std::pow(m, iec.a) - 1), t, t * 0.01);
            EXPECT_NEAR(10376.375 / s.time_rate, t, t * 0.01);
        }
        EXPECT_LT(t, iec.t20 * 1.05);
        EXPECT_GT(t, iec.t20);
    }
}

TEST(CurveTable, HeadersAndPointsKeepEveryFieldThroughTheirBytes) {
    CurveFileHeader h;
    std::memcpy(h.magic, CURVE_MAGIC, 4);
    h.number = 0xBEEF;
    h.formula = 3;
    h.exponent = -0.125;
    h.constant = 1e-7;
    h.point_count = 255;
    h.points_offset = 0x01020304;
    h.has_data = 1;
    h.table_offset = 0xA0B0C0D0;
    uint8_t bytes[CURVE_HEADER_SIZE];
    encode_curve_header(h, bytes);
    EXPECT_EQ(bytes[4], 0xEF);
    EXPECT_EQ(bytes[5], 0xBE);
    EXPECT_EQ(bytes[64], 0x04);
    EXPECT_EQ(bytes[79], 0xA0);
    CurveFileHeader back = parse_curve_header(bytes);
    EXPECT_EQ(std::memcmp(back.magic, CURVE_MAGIC, 4), 0);
    EXPECT_EQ(back.number, h.number);
    EXPECT_EQ(back.formula, h.formula);
    EXPECT_EQ(back.exponent, h.exponent);
    EXPECT_EQ(back.constant, h.constant);
    EXPECT_EQ(back.point_count, h.point_count);
    EXPECT_EQ(back.points_offset, h.points_offset);
    EXPECT_EQ(back.has_data, h.has_data);
    EXPECT_EQ(back.table_offset, h.table_offset);
    // The exponent as an IEEE double, low byte first: -0.125 is BF C0 00 ... 00.
    EXPECT_EQ(bytes[22 + 7], 0xBF);
    EXPECT_EQ(bytes[22 + 6], 0xC0);
    uint8_t p[CURVE_POINT_SIZE];
    encode_curve_point({0.5, -2.25}, p);
    CurvePoint q = parse_curve_point(p);
    EXPECT_EQ(q.log_multiple, 0.5);
    EXPECT_EQ(q.log_time, -2.25);
}

}  // namespace
