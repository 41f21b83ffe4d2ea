// telvara-curve: writes a curve file ("NCR") for the curve transfer, from the formula
// t = c / (M^a - 1), from a standard curve, or from a text file of points; and reads one back as
// text, CSV or JSON, or draws it in the terminal or as an SVG image.
//
//   telvara-curve --output PATH --number N --formula A C --multiples LOW HIGH [--count K] [--clip]
//   telvara-curve --output PATH --number N --preset NAME [--tms K | --td K] --multiples LOW HIGH [--count K] [--clip]
//   telvara-curve --output PATH --number N --points FILE [--clip]
//   telvara-curve show FILE [--samples] [--format text|csv|json] [--frequency 50|60]
//   telvara-curve plot FILE [--svg OUT.svg] [--cells braille|blocks|ascii] [--frequency 50|60]
//
// Anything that would not make a curve is refused with the reason on the error output (status 1)
// and no file; a bad command line gives status 2.
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_file.h"
#include "curves/curve_limits.h"
#include "curves/curve_plot.h"
#include "curves/curve_plot_grid.h"
#include "curves/curve_plot_svg.h"
#include "curves/curve_presets.h"
#include "curves/curve_writer.h"
#include "os/data_file.h"
#include "os/save_file.h"
#include "telvara_version.h"
#include "text/shown_text.h"

namespace {

// Printed in two places: usage_error sends it to the error output with status 2, and make prints
// it to standard output for --help with status 0. The defaults and limits quoted in it are plain
// text, so a change to DEFAULT_COUNT, PLOT_COLUMNS or a range in make has to be repeated here.
const char USAGE[] =
    "usage: telvara-curve --output PATH --number N --formula A C --multiples LOW HIGH [--count K] [--clip]\n"
    "       telvara-curve --output PATH --number N --preset NAME [--tms K | --td K] --multiples LOW HIGH\n"
    "                     [--count K] [--clip]\n"
    "       telvara-curve --output PATH --number N --points FILE [--clip]\n"
    "       telvara-curve show FILE [--samples] [--format text|csv|json] [--frequency 50|60]\n"
    "       telvara-curve plot FILE [--svg OUT.svg] [--cells braille|blocks|ascii] [--frequency 50|60]\n"
    "       telvara-curve --help | --version\n"
    "  --formula    the curve t = C / (M^A - 1): exponent A, constant C (both positive)\n"
    "  --preset     a standard curve: iec-standard, iec-very, iec-extremely, iec-long-time\n"
    "               (t = TMS x A / (M^p - 1)), ieee-moderately, ieee-very, ieee-extremely\n"
    "               (t = TD x (A / (M^p - 1) + B), made as points at the multiples given)\n"
    "  --tms K      the time multiplier of an IEC preset (default 1)\n"
    "  --td K       the time dial of an IEEE preset (default 1)\n"
    "  --multiples  the curve runs from multiple LOW to HIGH (both above 1)\n"
    "  --count K    points laid at multiples spaced evenly in logarithm (2 to 255, default 20); an\n"
    "               IEEE preset's table is drawn through them, a formula curve's table follows the\n"
    "               formula between the first and the last, the others are listed and plotted\n"
    "  --points     a curve through the points of FILE: one \"multiple time\" or \"multiple, time\"\n"
    "               pair a line, times in seconds falling and multiples rising from each line to\n"
    "               the next ('#' starts a comment anywhere on a line)\n"
    "  --number     the curve's number, decimal or 0x hexadecimal, 0 to 0xFF (the identification\n"
    "               text holds two hexadecimal digits)\n"
    "  --frequency  the relay's system frequency the table is checked for (default 60)\n"
    "  --clip       end a curve whose shortest times or largest multiples the relay's table cannot\n"
    "               hold at that limit, and say how many samples were clipped (without it such a\n"
    "               curve is refused)\n"
    "  show         the header and the points; --samples adds the 256 samples the relay gets\n"
    "  plot         the curve on log-log axes in the terminal (80 columns), or as an SVG image\n";

// The largest points file read: 255 lines of numbers with room for comments.
constexpr size_t POINTS_FILE_MAX = 1 << 20;
// Used when --count is absent. It has to stay within the 2 to 255 that make enforces on a typed
// count, because the default itself does not go through that check.
constexpr int DEFAULT_COUNT = 20;
// The identification text and its terminator in the smallest item 0 a curve group has.
constexpr size_t ID_TEXT_ROOM = 14;
// Size in character cells handed to curve_plot_grid; the title and the legend are printed by plot
// outside this grid.
constexpr int PLOT_COLUMNS = 80, PLOT_ROWS = 22;

// Messages quote what was typed and what files hold: shown with their control characters escaped,
// so that neither can drive the terminal.
[[noreturn]] void usage_error(const std::string& message) {
    // Only the message goes through the escaping; USAGE is printed as it stands, since escaping
    // would spoil its line breaks.
    std::fprintf(stderr, "telvara-curve: %s\n%s", text::terminal_text(message).c_str(), USAGE);
    // Status 2 marks a bad command line, as against 1 from refuse. Callers count on this function
    // not returning: the option parsers go straight on to use the value they tested.
    std::exit(2);
}

// Ends the program with status 1. The default tail suits paths that were about to write a file;
// the reading commands pass an empty tail, because there "no file written" would make no sense.
[[noreturn]] void refuse(const std::string& message, const char* tail = "; no file written") {
    std::fprintf(stderr, "telvara-curve: %s%s\n", text::terminal_text(message).c_str(), tail);
    std::exit(1);
}

// Unlike refuse, returns to the caller and leaves the exit status alone. Going to the error output
// keeps it apart from anything printed as a result.
void note(const std::string& message) {
    std::fprintf(stderr, "telvara-curve: %s\n", text::terminal_text(message).c_str());
}

// Parses a whole argument as a finite number. The text must be consumed to its end, so "1.5s" is
// rejected, and so is an empty argument. Sign and range are not judged here: "-3" is returned as
// -3 and left to the later checks.
double real_option(const std::string& name, const char* text) {
    std::string_view s(text);
    // std::from_chars does not accept a leading plus sign, so one is dropped first and "+2.5"
    // reads as 2.5.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The isfinite test is needed because std::from_chars also accepts "inf" and "nan" as valid
    // numbers.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
        usage_error(name + " needs a number, not '" + text + "'");
    return v;
}

// A whole number, decimal or with 0x hexadecimal.
long whole_option(const std::string& name, const char* text, long low, long high) {
    // More than two characters are required before "0x" counts as a prefix. A bare "0x" is
    // therefore read as decimal, stops at the x and is rejected. A leading zero does not mean
    // octal: "010" is 10, while "0x10" is 16.
    std::string_view s(text);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    long v = 0;
    // A number too large for long sets ec, so it is rejected like any other bad text instead of
    // wrapping into the range low to high.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < low || v > high)
        usage_error(name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    " (decimal or 0x hexadecimal), not '" + text + "'");
    return v;
}

// Compares the text itself, so "50.0" is refused. Because the result is exactly 50 or 60,
// read_curve can later compare the frequency with != without any rounding concern.
double frequency_option(const char* text) {
    std::string_view s(text);
    if (s == "50") return 50;
    if (s == "60") return 60;
    usage_error(std::string("--frequency is 50 or 60, not '") + text + "'");
}

// The format must take exactly one double. The buffer holds 63 characters and a terminator;
// snprintf cuts longer output off instead of overrunning it.
std::string number_text(double v, const char* format = "%.6g") {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// --- Reading a curve file back ------------------------------------------------------------------

struct ReadCurve {
    // Holds the header even when has_data is false; the points and samples are to be used only
    // when it is true.
    Curves curves;
    // Stays false when the header reader reports no_data. That is a valid file, not an error: show
    // still prints its header, while plot refuses it.
    bool has_data = false;
    bool table_in_file = false;  // the file holds a finished table of 256 samples
};

// Reads and checks the file in two steps, header first and then samples, and ends the program on
// any fault, so a caller that gets a result back need not test for errors. The reads are capped at
// CURVE_FILE_MAX.
ReadCurve read_curve(const std::string& path, double frequency) {
    os::FileBytes file = os::read_data_file(path, CURVE_FILE_MAX);
    if (!file.ok()) refuse(path + ": " + os::file_fault_text(file.fault, file.system_error), "");
    ReadCurve out;
    CurveRead read = read_curve_header(out.curves, file.bytes.data(), file.bytes.size());
    if (read != CurveRead::ok && read != CurveRead::no_data) refuse(path + ": " + curve_read_text(read), "");
    // Returns before the samples are read, leaving has_data and table_in_file false.
    if (read == CurveRead::no_data) return out;
    out.has_data = true;
    read = read_curve_samples(out.curves, file.bytes.data(), file.bytes.size(), CURVE_TABLE_SIZE);
    if (read != CurveRead::ok) refuse(path + ": " + curve_read_text(read), "");
    // The samples just read are taken as those for 60 Hz, the default of main; for 50 Hz the table
    // is computed anew so that the codes and rates shown match the frequency asked for.
    if (frequency != 60) compute_curve_table(out.curves, frequency);
    // The offset comes from the file, so it is tested from both sides. The test against the file
    // size has to come before the subtraction: with 100 bytes and an offset of 120, the unsigned
    // 100 - 120 would wrap to a huge number and pass as room enough.
    size_t at = out.curves.header.table_offset;
    out.table_in_file =
        at >= CURVE_HEADER_SIZE && at <= file.bytes.size() && file.bytes.size() - at >= CURVE_TABLE_SIZE;
    return out;
}

// Returns the text with its surrounding quotes. Quotes and backslashes get a backslash in front;
// bytes from 0x80 up pass through unchanged. The cast to unsigned char matters for those, since
// where char is signed they would be negative and fall under the 0x20 test.
std::string json_string(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (static_cast<unsigned char>(c) < 0x20)
            out += "\\u00" + number_text(double(static_cast<unsigned char>(c)), "%02.0f");
        else
            out += c;
    }
    return out + "\"";
}

// JSON has no way to write infinity or NaN, so these become null. They can arise in show, where
// raising 10 to a large stored logarithm overflows to infinity.
std::string json_number(double v) { return std::isfinite(v) ? number_text(v, "%.10g") : "null"; }

// Gathers everything once, then prints it in one of three forms; csv and json return early and the
// text form is what remains. The format name was already checked in main, so no error case is
// needed here.
int show(const std::string& path, bool with_samples, const std::string& format, double frequency) {
    ReadCurve r = read_curve(path, frequency);
    const CurveFileHeader& h = r.curves.header;
    // The count is read from the file, so it is limited to the size of the array before it is used
    // as a loop bound. The JSON and text forms still print the header's own count, which may then
    // be larger than the number of points listed.
    size_t n = std::min<size_t>(h.point_count, MAX_CURVE_POINTS);
    // The file keeps base-10 logarithms, undone here with a power of ten: a log_multiple of
    // 0.30103 gives a multiple of about 2. The list stays empty for a file without data.
    std::vector<CurvePlainPoint> points;
    if (r.has_data)
        for (size_t i = 0; i < n; ++i)
            points.push_back({std::pow(10.0, r.curves.curve_points[i].log_multiple),
                              std::pow(10.0, r.curves.curve_points[i].log_time)});
    // The multiples and times the samples stand for, as against the coded words in curve_samples.
    // It is all zeros without data, so each use below is guarded by has_data or comes after the
    // early return.
    std::array<CurvePlainPoint, CURVE_SAMPLE_COUNT> plan{};
    if (r.has_data) curve_sample_points(r.curves, plan);
    CurveOverflow overflow = r.has_data ? find_curve_overflow(r.curves, frequency) : CurveOverflow{};
    std::string id = curve_identification(h);
    const auto& samples = r.curves.curve_samples;

    // A file without data still gets its heading row, with no rows under it, so that a program
    // reading the CSV sees an empty table.
    if (format == "csv") {
        if (with_samples) {
            // "time" is the planned value and "read_back_time" is what the stored rate turns back
            // into at this frequency; the difference between them is the cost of coding the time
            // in a word. Samples are indexed from 0.
            std::printf("index,multiple,time,code,rate,read_back_time\n");
            if (r.has_data)
                for (size_t j = 0; j < CURVE_SAMPLE_COUNT; ++j)
                    std::printf("%zu,%.10g,%.10g,%u,%u,%.10g\n", j, plan[j].multiple, plan[j].time,
                                unsigned(samples[j].multiple_code), unsigned(samples[j].time_rate),
                                coded_time(samples[j].time_rate, frequency));
        } else {
            // Points are numbered from 1, as in the text form, whereas samples count from 0.
            std::printf("index,multiple,time\n");
            for (size_t i = 0; i < points.size(); ++i)
                std::printf("%zu,%.10g,%.10g\n", i + 1, points[i].multiple, points[i].time);
        }
        return 0;
    }
    if (format == "json") {
        // Built up whole and written with fputs, not as a printf format, so a percent sign in the
        // identification text is harmless.
        std::string out = "{\n";
        out += "  \"number\": " + std::to_string(h.number) + ",\n";
        out += "  \"formula\": " + std::string(h.formula != 0 ? "true" : "false") + ",\n";
        out += "  \"exponent\": " + json_number(h.exponent) + ",\n";
        out += "  \"constant\": " + json_number(h.constant) + ",\n";
        out += "  \"identification\": " + json_string(id) + ",\n";
        out += "  \"has_data\": " + std::string(r.has_data ? "true" : "false") + ",\n";
        out += "  \"point_count\": " + std::to_string(h.point_count) + ",\n";
        out += "  \"finished_table\": " + std::string(r.table_in_file ? "true" : "false") + ",\n";
        out += "  \"frequency\": " + json_number(frequency) + ",\n";
        out += "  \"fits\": " + std::string(overflow.fits() ? "true" : "false") + ",\n";
        out += "  \"samples_not_fitting\": " + std::to_string(overflow.count) + ",\n";
        out += "  \"points\": [";
        for (size_t i = 0; i < points.size(); ++i)
            out += std::string(i ? ", " : "") + "{\"multiple\": " + json_number(points[i].multiple) +
                   ", \"time\": " + json_number(points[i].time) + "}";
        out += "]";
        // The comma that separates this member from "points" is written here, in front of it, so
        // leaving the samples out leaves no stray comma. Without data the member is missing
        // altogether, even with --samples, while "points" is still there as an empty list.
        if (with_samples && r.has_data) {
            out += ",\n  \"samples\": [";
            for (size_t j = 0; j < CURVE_SAMPLE_COUNT; ++j)
                out += std::string(j ? ",\n    " : "\n    ") + "{\"index\": " + std::to_string(j) +
                       ", \"multiple\": " + json_number(plan[j].multiple) + ", \"time\": " + json_number(plan[j].time) +
                       ", \"code\": " + std::to_string(samples[j].multiple_code) +
                       ", \"rate\": " + std::to_string(samples[j].time_rate) +
                       ", \"read_back_time\": " + json_number(coded_time(samples[j].time_rate, frequency)) + "}";
            out += "\n  ]";
        }
        out += "\n}\n";
        std::fputs(out.c_str(), stdout);
        return 0;
    }

    std::printf("curve file      %s\n", text::terminal_text(path).c_str());
    std::printf("number          %u (0x%02X)\n", unsigned(h.number), unsigned(h.number));
    // Must come before the lines that describe the samples: without data, plan holds only zeros
    // and there is no range worth printing.
    if (!r.has_data) {
        std::printf("                the file carries no curve (has_data 0): a transfer writes the group unchanged\n");
        return 0;
    }
    if (h.formula != 0)
        std::printf("curve           formula t = c / (M^a - 1), a = %g, c = %g\n", h.exponent, h.constant);
    else
        std::printf("curve           line through the points (a = %g, c = %g in the text only)\n", h.exponent,
                    h.constant);
    std::printf("identification  %s\n", id.c_str());
    std::printf("points          %u\n", unsigned(h.point_count));
    std::printf("finished table  %s\n",
                r.table_in_file ? "in the file (the program computes its own from the points)" : "none");
    // Sample 0 has the longest time and sample 255 the shortest, so the two ends give the whole
    // range. The index 255 goes with a table of 256 samples.
    std::printf("samples         times %.6g s down to %.6g s, multiples %.6g to %.6g\n", plan[0].time, plan[255].time,
                plan[0].multiple, plan[255].multiple);
    if (overflow.fits())
        std::printf("table           fits the relay's 16-bit words at %g Hz\n", frequency);
    else
        std::printf("table           DOES NOT FIT at %g Hz: %s\n", frequency,
                    curve_overflow_text(overflow, frequency).c_str());
    std::printf("\n   #     multiple       time (s)\n");
    for (size_t i = 0; i < points.size(); ++i)
        std::printf("%4zu  %11.6g  %13.6g\n", i + 1, points[i].multiple, points[i].time);
    if (with_samples) {
        std::printf("\nsamples at %g Hz\n index     multiple       time (s)   code   rate  read back (s)\n", frequency);
        for (size_t j = 0; j < CURVE_SAMPLE_COUNT; ++j)
            std::printf("%6zu  %11.6g  %13.6g  %5u  %5u  %13.6g\n", j, plan[j].multiple, plan[j].time,
                        unsigned(samples[j].multiple_code), unsigned(samples[j].time_rate),
                        coded_time(samples[j].time_rate, frequency));
    }
    return 0;
}

// Picks the cell style when --cells was not given: braille if the locale's character set is UTF-8,
// plain ASCII otherwise, including when the set is unknown.
PlotCells terminal_cells() {
    // A C or C++ program starts in the "C" locale, so without this call nl_langinfo would not
    // report the user's character set. Setting only LC_CTYPE leaves number formatting alone:
    // printf keeps writing a point, not a comma, as the decimal mark.
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0) ? PlotCells::braille
                                                                                                : PlotCells::ascii;
}

// Draws to an SVG file if svg_path is given, otherwise to the terminal. An empty svg_path or
// cells_name means the option was absent. With --svg, the cell style is ignored and nothing is
// printed.
int plot(const std::string& path, const std::string& svg_path, const std::string& cells_name, double frequency) {
    ReadCurve r = read_curve(path, frequency);
    if (!r.has_data) refuse(path + ": the file carries no curve (has_data 0)", "");
    CurvePlot picture = curve_plot_of(r.curves, frequency);
    if (!svg_path.empty()) {
        std::string svg = curve_plot_svg(picture);
        os::SaveOutcome saved = os::save_file(svg_path, svg.data(), svg.size());
        if (!saved.ok()) refuse("cannot write " + svg_path + ": " + os::save_fault_text(saved));
        return 0;
    }
    // main lets through just these three names or an empty string, so the last branch means "not
    // chosen" and asks the terminal.
    PlotCells cells = cells_name == "braille"  ? PlotCells::braille
                      : cells_name == "blocks" ? PlotCells::blocks
                      : cells_name == "ascii"  ? PlotCells::ascii
                                               : terminal_cells();
    // Samples run from the longest time to the shortest, so the last holds the minimum. The empty
    // test is needed because back() and front() are undefined on an empty vector.
    double shortest = picture.samples.empty() ? 0 : picture.samples.back().time;
    double longest = picture.samples.empty() ? 0 : picture.samples.front().time;
    std::printf("curve %s   %zu points   samples %.4g s to %.4g s (%g Hz)\n", picture.title.c_str(),
                picture.points.size(), longest, shortest, frequency);
    for (const std::u32string& line : curve_plot_grid(picture, PLOT_COLUMNS, PLOT_ROWS, cells))
        std::printf("%s\n", grid_line_utf8(line).c_str());
    std::printf("t in seconds, M the multiple; o points, line: the samples the relay reads back\n");
    return 0;
}

// --- Making a curve file ------------------------------------------------------------------------

int make(int argc, char** argv) {
    // Works in a fixed order: read all options, check how they combine, make the points, check
    // them, check the identification text, fit the relay's table, and save last. Each failure ends
    // the program before the save, which is what makes "no file written" true.
    std::string output, points_file, preset_name;
    // Separate flags record what was typed, because the values cannot: --number 0 is valid, and a
    // typed --count 20 equals the default yet must still be refused with --points.
    bool have_number = false, have_formula = false, have_multiples = false, have_count = false, clip = false;
    bool have_tms = false, have_td = false;
    // One multiplier serves both --tms and --td; have_tms and have_td remember which was typed, so
    // the wrong one for the preset's family can be refused. The 1 applies when neither is given.
    double exponent = 0, constant = 0, low = 0, high = 0, multiplier = 1;
    int count = DEFAULT_COUNT;
    CurveFileContent content;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not see it as an option.
        // It is accepted whatever it looks like, which lets a negative number reach real_option
        // and be judged as a number.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--output")
            output = value();
        else if (arg == "--number") {
            // The range here is what fits the 16-bit field. Numbers from 0x100 up pass this point
            // and meet the test of the identification text further down, which gives its own
            // reason for refusing them.
            content.number = uint16_t(whole_option(arg, value(), 0, 65535));
            have_number = true;
        } else if (arg == "--formula") {
            // Two statements, not two arguments of one call: C++ leaves the order in which
            // arguments are evaluated open, and A has to be taken before C.
            exponent = real_option(arg, value());
            constant = real_option(arg, value());
            have_formula = true;
        } else if (arg == "--multiples") {
            low = real_option(arg, value());
            high = real_option(arg, value());
            have_multiples = true;
        } else if (arg == "--count") {
            count = int(whole_option(arg, value(), 2, 255));
            have_count = true;
        } else if (arg == "--points")
            points_file = value();
        else if (arg == "--preset")
            preset_name = value();
        else if (arg == "--tms") {
            multiplier = real_option(arg, value());
            have_tms = true;
        } else if (arg == "--td") {
            multiplier = real_option(arg, value());
            have_td = true;
        } else if (arg == "--frequency")
            content.frequency = frequency_option(value());
        else if (arg == "--clip")
            clip = true;
        // Adds the finished table at --frequency. Left out of the help: the program computes the
        // table from the points and never reads a file's own.
        else if (arg == "--table")
            content.with_table = true;
        else if (arg == "--help" || arg == "-h") {
            // Acts as soon as it is reached: a bad option before --help still ends with status 2,
            // while anything after it is not looked at.
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("telvara-curve %s\n", TELVARA_VERSION);
            return 0;
        } else
            usage_error("unknown option '" + arg + "'");
    }
    if (output.empty()) usage_error("--output is needed");
    if (!have_number) usage_error("--number is needed");
    // Adds the three choices as 0 or 1, so both none and more than one are refused. An empty file
    // or preset name counts as not given.
    if (int(have_formula) + int(!points_file.empty()) + int(!preset_name.empty()) != 1)
        usage_error("give exactly one of --formula, --preset and --points");
    // Stays null unless --preset was given; from here on it also serves as the test for which
    // source the curve has.
    const CurvePreset* preset = nullptr;
    if (!preset_name.empty()) {
        preset = find_curve_preset(preset_name);
        if (!preset) usage_error("no preset '" + preset_name + "' (see --help for their names)");
        if (have_tms && have_td) usage_error("give --tms or --td, not both");
        if (have_td && preset->family == CurveFamily::iec) usage_error("an IEC preset takes --tms, not --td");
        if (have_tms && preset->family == CurveFamily::ieee) usage_error("an IEEE preset takes --td, not --tms");
    } else if (have_tms || have_td) {
        usage_error("--tms and --td go with --preset");
    }
    if ((have_formula || preset) && !have_multiples) usage_error("--formula and --preset need --multiples LOW HIGH");
    if (!points_file.empty() && (have_multiples || have_count))
        usage_error("--multiples and --count go with --formula and --preset (a points file gives its own)");

    // Passed to the parser for a points file only. For a formula or preset it stays empty, and
    // check_curve_points then gets a null pointer in its place.
    std::string error;
    std::vector<size_t> lines;
    if (preset) {
        if (!preset_content(*preset, multiplier, low, high, count, content, error)) refuse(error);
    } else if (have_formula) {
        // The formula itself is stored as well as the points laid along it, since show tells a
        // formula curve from a line through points by this flag in the header.
        content.formula = true;
        content.exponent = exponent;
        content.constant = constant;
        if (!formula_points(exponent, constant, low, high, count, content.points, error)) refuse(error);
    } else {
        os::FileBytes text = os::read_data_file(points_file, POINTS_FILE_MAX);
        if (!text.ok()) refuse(points_file + ": " + os::file_fault_text(text.fault, text.system_error));
        // A view into the bytes of text, not a copy, so it must not be used after this block ends.
        std::string_view s(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size());
        if (!parse_curve_points_text(s, content.points, error, &lines)) refuse(points_file + ": " + error);
    }
    // The points from all three sources pass through this one check before anything is computed
    // from them.
    if (!check_curve_points(content.points, error, lines.empty() ? nullptr : &lines))
        refuse((points_file.empty() ? "" : points_file + ": ") + error);

    std::string id = curve_identification(curves_of(content).header);
    if (id.size() > ID_TEXT_ROOM) {
        // The general reason, for long exponents or constants. It gives way to the number's own
        // reason when the number is above 0xFF: 256 is reported as 0x100, which has three digits.
        std::string why = "the exponent must be under 100 and the constant under 1000";
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", unsigned(content.number));
        if (content.number > 0xFF)
            why =
                std::string("the curve number ") + hex + " takes more than two hexadecimal digits (numbers go to 0xFF)";
        refuse("the identification text \"" + id + "\" has " + std::to_string(id.size()) +
               " characters; the curve group's text item holds " + std::to_string(ID_TEXT_ROOM) + ": " + why);
    }

    // Tested at the frequency the table is for, so the same points may be judged differently at 50
    // and at 60 Hz.
    CurveOverflow overflow = find_curve_overflow(curves_of(content), content.frequency);
    if (!overflow.fits()) {
        // Without --clip nothing is shortened silently; the curve is refused with the description
        // of what did not fit.
        if (!clip) refuse(curve_overflow_text(overflow, content.frequency));
        size_t clipped = 0;
        if (!clip_curve_to_table(content, content.frequency, clipped, error)) refuse(error);
        // Clipping changed content, so the earlier results no longer hold and both checks are run
        // again on the new points. The order matters: the table is computed only if the points
        // themselves pass.
        if (!check_curve_points(content.points, error) ||
            !find_curve_overflow(curves_of(content), content.frequency).fits())
            refuse("the clipped curve would not make a table: " + error);
        // The last point is the new end of the curve, since multiples rise from point to point.
        const CurvePlainPoint& end = content.points.back();
        note("clipped " + std::to_string(clipped) + " of 256 samples: the curve now ends at multiple " +
             number_text(end.multiple) + ", " + number_text(end.time) + " s");
    }

    std::vector<uint8_t> bytes = curve_file_bytes(content);
    // A device, a FIFO or a link to one is never replaced by the file; an existing file keeps its
    // permission bits.
    os::SaveOutcome saved = os::save_file(output, bytes.data(), bytes.size());
    if (!saved.ok()) refuse("cannot write " + output + ": " + os::save_fault_text(saved));
    return 0;
}

}  // namespace

// The first argument decides: "show" or "plot" is handled here, and anything else, including no
// argument at all, goes to make, where a bare call ends at "--output is needed".
int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command != "show" && command != "plot") return make(argc, argv);
    // argc is tested first because argv[2] is a null pointer when there are only two arguments. A
    // name starting with a dash is taken for a misplaced option; such a file can still be named as
    // ./-name.
    if (argc < 3 || argv[2][0] == '-') usage_error(command + " needs a curve file");
    std::string path = argv[2], format = "text", svg, cells;
    bool samples = false;
    // The same 60 that read_curve treats as the case needing no new table.
    double frequency = 60;
    // A repeated option is no error; the later value replaces the earlier. Each option is tied to
    // its command, so --svg with show is reported as unknown.
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--frequency")
            frequency = frequency_option(value().c_str());
        else if (command == "show" && arg == "--samples")
            samples = true;
        else if (command == "show" && arg == "--format") {
            format = value();
            if (format != "text" && format != "csv" && format != "json")
                usage_error("--format is text, csv or json, not '" + format + "'");
        } else if (command == "plot" && arg == "--svg")
            svg = value();
        else if (command == "plot" && arg == "--cells") {
            // Checked here so that plot can treat whatever is not one of the three names as "not
            // given".
            cells = value();
            if (cells != "braille" && cells != "blocks" && cells != "ascii")
                usage_error("--cells is braille, blocks or ascii, not '" + cells + "'");
        } else
            usage_error("unknown option '" + arg + "' of " + command);
    }
    return command == "show" ? show(path, samples, format, frequency) : plot(path, svg, cells, frequency);
}
