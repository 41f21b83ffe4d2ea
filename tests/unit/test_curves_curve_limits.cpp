// What the relay's table can hold, the standard curves, and the curve writer's reading of points:
// the 16-bit limits of codes and rates at their edges, the presets against the standards' formulas
// written out here, the time multipliers, 50 Hz tables, clipping, the identification text, and the
// drawing in cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/curve_limits.h"
#include "curves/curve_plot.h"
#include "curves/curve_plot_grid.h"
#include "curves/curve_presets.h"
#include "curves/curve_writer.h"

namespace {

constexpr double K60 = 10376.375, K50 = 12451.65;

// A curve of two points from (multiple 2, 10 s) to (last_multiple, last_time).
Curves two_points(double last_multiple, double last_time) {
    CurveFileContent content;
    content.points = {{2, 10}, {last_multiple, last_time}};
    return curves_of(content);
}

// The last point's time that puts sample 255 at `t255`: the samples' times fall geometrically
// from the first point's time and stop one step of 1/256 of the range short of the last point.
double last_time_for(double t255) { return 10 * std::pow(t255 / 10, 256.0 / 255.0); }

double sample_255_time(const Curves& c) {
    std::array<CurvePlainPoint, CURVE_SAMPLE_COUNT> s;
    EXPECT_TRUE(curve_sample_points(c, s));
    return s[255].time;
}

TEST(CurveLimits, ARateFitsDownToKOver65535AndNoFurther) {
    const double edge = K60 / 65535;  // 0.158333 s
    for (double factor : {1 + 1e-9, 1 - 1e-9}) {
        SCOPED_TRACE(factor);
        Curves c = two_points(5, last_time_for(edge * factor));
        ASSERT_NEAR(sample_255_time(c), edge * factor, edge * 1e-12);
        CurveOverflow o = find_curve_overflow(c, 60);
        if (factor > 1) {
            EXPECT_TRUE(o.fits());
            ASSERT_TRUE(compute_curve_table(c, 60));
            EXPECT_EQ(c.curve_samples[255].time_rate, 65534);  // 65534.99...: no bit lost
        } else {
            ASSERT_EQ(o.count, 1u);
            EXPECT_EQ(o.first, 255u);
            EXPECT_TRUE(o.by_rate);
            EXPECT_NEAR(o.time, edge * factor, 1e-12);
            // The curve fits from its first point down to the edge.
            EXPECT_NEAR(o.fit_time, edge, 1e-9);
        }
    }
    // A little further and the kept low 16 bits read as another time altogether.
    Curves wrapped = two_points(5, last_time_for(K60 / 65536.5));
    ASSERT_TRUE(compute_curve_table(wrapped, 60));
    EXPECT_LT(wrapped.curve_samples[255].time_rate, 10);
    EXPECT_EQ(find_curve_overflow(wrapped, 60).count, 1u);
    EXPECT_NEAR(shortest_curve_time(60), 0.158333, 1e-6);
    EXPECT_NEAR(shortest_curve_time(50), 0.19, 1e-6);
}

TEST(CurveLimits, AMultipleFitsUpToTheCodesLimitAndNoFurther) {
    const double limit = std::sqrt(32767.0) / 4;  // 45.2541: v^2 + 32768 = 65535
    EXPECT_DOUBLE_EQ(largest_curve_multiple(), limit);
    // Sample 255's time, whatever the multiples: 10 s to one step short of 1 s.
    const double t255 = sample_255_time(two_points(5, 1));
    for (double factor : {1 - 1e-7, 1 + 1e-7}) {
        SCOPED_TRACE(factor);
        // The last multiple that puts sample 255 at limit x factor on the line in logarithms.
        double y0 = std::log10(2), x0 = 1, x1 = 0, l = std::log10(t255);
        double y1 = y0 + (std::log10(limit * factor) - y0) * (x1 - x0) / (l - x0);
        Curves c = two_points(std::pow(10, y1), 1);
        CurveOverflow o = find_curve_overflow(c, 60);
        ASSERT_TRUE(compute_curve_table(c, 60));
        if (factor < 1) {
            EXPECT_TRUE(o.fits());
            EXPECT_EQ(c.curve_samples[255].multiple_code, 65534);
        } else {
            ASSERT_EQ(o.count, 1u);
            EXPECT_EQ(o.first, 255u);
            EXPECT_FALSE(o.by_rate);
            EXPECT_NEAR(o.multiple, limit * factor, 1e-9);
            EXPECT_NEAR(o.fit_multiple, limit, 1e-6);
        }
    }
    std::string text = curve_overflow_text(find_curve_overflow(two_points(60, 1), 60), 60);
    EXPECT_NE(text.find("multiple is above the largest a sample holds, 45.2541"), std::string::npos) << text;
}

// The standards' formulas, written out: IEC 60255 t = TMS A / (M^p - 1), IEEE C37.112
// t = TD (A / (M^p - 1) + B).
double iec(double a, double p, double tms, double m) { return tms * a / (std::pow(m, p) - 1); }
double ieee(double a, double p, double b, double td, double m) { return td * (a / (std::pow(m, p) - 1) + b); }

TEST(CurvePresets, EveryPresetGivesTheStandardsTimesAtMultiples2To20) {
    struct Case {
        const char* name;
        double (*time)(double m);
        double at_10;  // the standards' tables at M = 10, multiplier 1
    };
    const Case cases[] = {
        {"iec-standard", [](double m) { return iec(0.14, 0.02, 1, m); }, 2.971},
        {"iec-very", [](double m) { return iec(13.5, 1, 1, m); }, 1.5},
        {"iec-extremely", [](double m) { return iec(80, 2, 1, m); }, 0.808},
        {"iec-long-time", [](double m) { return iec(120, 1, 1, m); }, 13.333},
        {"ieee-moderately", [](double m) { return ieee(0.0515, 0.02, 0.114, 1, m); }, 1.207},
        {"ieee-very", [](double m) { return ieee(19.61, 2, 0.491, 1, m); }, 0.689},
        {"ieee-extremely", [](double m) { return ieee(28.2, 2, 0.1217, 1, m); }, 0.4066},
    };
    ASSERT_EQ(curve_presets().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurvePreset* preset = find_curve_preset(c.name);
        ASSERT_NE(preset, nullptr);
        EXPECT_NEAR(c.time(10), c.at_10, 0.001);
        CurveFileContent content;
        std::string error;
        ASSERT_TRUE(preset_content(*preset, 1, 2, 20, 255, content, error)) << error;
        std::string why;
        ASSERT_TRUE(check_curve_points(content.points, why)) << why;
        EXPECT_EQ(content.formula, preset->family == CurveFamily::iec);
        Curves curves = curves_of(content);
        for (double m : {2.0, 5.0, 10.0, 20.0}) {
            SCOPED_TRACE(m);
            EXPECT_NEAR(preset_time(*preset, 1, m), c.time(m), 1e-12 * c.time(m));
            // The relay's curve (formula or line through the points) at the standard's time.
            double tolerance = content.formula ? 1e-9 : 1e-4;
            EXPECT_NEAR(curve_multiple_at(curves, c.time(m)), m, m * tolerance);
        }
        // The first and last points are the standard's times at the ends.
        EXPECT_NEAR(content.points.front().time, c.time(2), 1e-12 * c.time(2));
        EXPECT_NEAR(content.points.back().time, c.time(20), 1e-12 * c.time(20));
    }
    EXPECT_NE(find_curve_preset("IEC-Very"), nullptr);
    EXPECT_EQ(find_curve_preset("iec-moderately"), nullptr);
}

TEST(CurvePresets, TheTmsAndTheTdScaleTheTimesAndGoIntoTheText) {
    std::string error;
    CurveFileContent si, si_tenth;
    ASSERT_TRUE(preset_content(*find_curve_preset("iec-standard"), 1, 2, 20, 20, si, error));
    ASSERT_TRUE(preset_content(*find_curve_preset("iec-standard"), 0.1, 2, 20, 20, si_tenth, error));
    for (size_t i = 0; i < si.points.size(); ++i) EXPECT_NEAR(si_tenth.points[i].time, 0.1 * si.points[i].time, 1e-12);
    EXPECT_DOUBLE_EQ(si_tenth.constant, 0.014);
    si_tenth.number = 5;
    // Two decimals would show the constant as 000.01: its field keeps its six characters.
    EXPECT_EQ(curve_identification(curves_of(si_tenth).header), "05C00.020.0140");
    si.number = 5;
    EXPECT_EQ(curve_identification(curves_of(si).header), "05C00.02000.14");

    CurveFileContent vi, vi_5;
    ASSERT_TRUE(preset_content(*find_curve_preset("ieee-very"), 1, 2, 20, 20, vi, error));
    ASSERT_TRUE(preset_content(*find_curve_preset("ieee-very"), 5, 2, 20, 20, vi_5, error));
    for (size_t i = 0; i < vi.points.size(); ++i) {
        EXPECT_NEAR(vi_5.points[i].time, 5 * vi.points[i].time, 1e-12);
        EXPECT_NEAR(vi_5.points[i].time, ieee(19.61, 2, 0.491, 5, vi.points[i].multiple), 1e-12);
    }
    vi_5.number = 0x12;
    // A curve of points: 'L', its exponent and TD x A for the text only.
    EXPECT_EQ(curve_identification(curves_of(vi_5).header), "12L02.00098.05");

    EXPECT_FALSE(preset_content(*find_curve_preset("iec-very"), -1, 2, 20, 20, vi, error));
    EXPECT_EQ(error, "the TMS must be a positive number, not -1");
    EXPECT_FALSE(preset_content(*find_curve_preset("ieee-very"), 0, 2, 20, 20, vi, error));
    EXPECT_EQ(error, "the TD must be a positive number, not 0");
}

TEST(CurveLimits, At50HzTheRatesAndTheShortestTimeFollowK) {
    // Sample 255 at 0.17 s: it fits at 60 Hz (0.1583 s) but not at 50 Hz (0.19 s).
    Curves c = two_points(5, last_time_for(0.17));
    EXPECT_TRUE(find_curve_overflow(c, 60).fits());
    CurveOverflow o = find_curve_overflow(c, 50);
    EXPECT_FALSE(o.fits());
    EXPECT_NEAR(o.fit_time, K50 / 65535, 1e-9);
    ASSERT_TRUE(compute_curve_table(c, 50));
    EXPECT_EQ(c.curve_samples[0].time_rate, uint16_t(K50 / 10));
    EXPECT_EQ(c.curve_samples[255].time_rate, uint16_t(K50 / sample_255_time(c)));
    EXPECT_NEAR(coded_time(c.curve_samples[0].time_rate, 50), 10, 0.01);

    // The finished table of a 50 Hz file holds the 50 Hz rates.
    CurveFileContent content;
    content.points = {{2, 10}, {5, 1}};
    content.with_table = true;
    content.frequency = 50;
    std::vector<uint8_t> bytes = curve_file_bytes(content);
    const uint8_t* sample0 = bytes.data() + CURVE_WRITER_TABLE_AT;
    EXPECT_EQ(sample0[2] | sample0[3] << 8, int(K50 / 10));
}

TEST(CurveLimits, ClippingEndsTheCurveAtTheShortestTime) {
    // IEC extremely inverse over multiples 1.1 to 40: 32 of its samples are under 0.1583 s.
    CurveFileContent content;
    std::string error;
    ASSERT_TRUE(preset_content(*find_curve_preset("iec-extremely"), 1, 1.1, 40, 20, content, error));
    CurveOverflow o = find_curve_overflow(curves_of(content), 60);
    EXPECT_EQ(o.count, 32u);
    EXPECT_EQ(o.first, 224u);
    size_t clipped = 0;
    ASSERT_TRUE(clip_curve_to_table(content, 60, clipped, error)) << error;
    EXPECT_EQ(clipped, 32u);
    EXPECT_TRUE(check_curve_points(content.points, error)) << error;
    EXPECT_TRUE(find_curve_overflow(curves_of(content), 60).fits());
    EXPECT_NEAR(content.points.back().time, K60 / 65535, 1e-9);
    EXPECT_NEAR(content.points.back().multiple, std::sqrt(80 / (K60 / 65535) + 1), 1e-6);
    EXPECT_NEAR(content.points.front().multiple, 1.1, 1e-12);

    // Nothing fits: the first point is beyond the limits.
    CurveFileContent beyond;
    beyond.points = {{50, 1}, {60, 0.5}};
    EXPECT_FALSE(clip_curve_to_table(beyond, 60, clipped, error));
    EXPECT_EQ(clipped, 256u);
}

TEST(CurveWriter, PointsTextTakesCommentsAnywhereAndCommasAndNamesTheLineOfAFault) {
    std::vector<CurvePlainPoint> points;
    std::vector<size_t> lines;
    std::string error;
    ASSERT_TRUE(parse_curve_points_text("# M  t\n2 10   # pickup x2\n\n5,3.5\n10 , 1.2# end\n", points, error, &lines))
        << error;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].multiple, 5);
    EXPECT_EQ(points[1].time, 3.5);
    EXPECT_EQ(points[2].time, 1.2);
    EXPECT_EQ(lines, (std::vector<size_t>{2, 4, 5}));

    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"2 10\n5,,3\n", "line 2: expected"},
        {"2 10\n5 3,\n", "line 2: expected"},
        {"2 10\n5 3 4\n", "line 2: expected"},
        {"2 10\n# x\n1.5 3\n", "line 3: the multiples must rise as the times fall (multiple 2, then 1.5)"},
        {"2 10\n\n3 12\n", "line 3: the times must fall"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = parse_curve_points_text(c.text, points, error, &lines) && check_curve_points(points, error, &lines);
        EXPECT_FALSE(ok);
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    }
}

TEST(CurveWriter, AFormulaIsRefusedForItsRealCause) {
    std::vector<CurvePlainPoint> points;
    std::string error;
    struct Case {
        double a, c, low, high;
        const char* error;
    };
    const Case cases[] = {
        {0.02, -0.14, 2, 20, "the constant c of t = c / (M^a - 1) must be a positive number, not -0.14"},
        {0, 0.14, 2, 20, "the exponent a of t = c / (M^a - 1) must be a positive number, not 0"},
        {0.02, 0.14, 20, 2, "the lowest multiple (20) must be below the highest (2)"},
        {0.02, 0.14, 1, 20, "the multiples must be above 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(formula_points(c.a, c.c, c.low, c.high, 20, points, error));
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error);
    }
}

TEST(CurvePlotGrid, EveryLookDrawsTheCurveInItsCellsWithTheDecadesLabelled) {
    CurveFileContent content;
    std::string error;
    ASSERT_TRUE(preset_content(*find_curve_preset("iec-very"), 1, 2, 20, 20, content, error));
    Curves curves = curves_of(content);
    ASSERT_TRUE(compute_curve_table(curves, 60));
    CurvePlot plot = curve_plot_of(curves, 60);
    EXPECT_EQ(plot.samples.size(), 256u);
    for (PlotCells cells : {PlotCells::braille, PlotCells::blocks, PlotCells::ascii}) {
        SCOPED_TRACE(int(cells));
        std::vector<std::u32string> grid = curve_plot_grid(plot, 80, 22, cells);
        ASSERT_EQ(grid.size(), 22u);
        std::string all;
        for (const std::u32string& line : grid) {
            EXPECT_EQ(line.size(), 80u);
            all += grid_line_utf8(line) + "\n";
        }
        // Times 13.5 s (M 2) to 0.71 s (M 20): decades 0.1 to 100; multiples 1 to 100.
        for (const char* label : {"  100 ", "   10 ", "    1 ", "  0.1 "})
            EXPECT_NE(all.find(label), std::string::npos) << all;
        EXPECT_NE(grid.back().find(U"1"), std::u32string::npos);
        EXPECT_NE(grid.back().find(U"10"), std::u32string::npos);
        EXPECT_NE(all.find('o'), std::string::npos);
        size_t marks = 0;
        for (const std::u32string& line : grid)
            for (char32_t ch : line) {
                if (cells == PlotCells::ascii) {
                    EXPECT_LT(ch, 0x80u);
                }
                if (cells == PlotCells::braille) marks += ch > 0x2800 && ch <= 0x28FF;
                if (cells == PlotCells::blocks) marks += ch == U'\u2580' || ch == U'\u2584' || ch == U'\u2588';
                if (cells == PlotCells::ascii) marks += ch == U'*';
            }
        // The line of samples runs across the plot: from M 2 to M 20 is half its width (37 columns).
        EXPECT_GT(marks, 20u);
    }
}

}  // namespace
