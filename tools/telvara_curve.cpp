// telvara-curve: writes a curve file ("NCR") for the curve transfer, from the formula
// t = c / (M^a - 1) at multiples spaced evenly in logarithm, or from a text file of points.
//
//   telvara-curve --output PATH --number N --formula EXPONENT CONSTANT --multiples LOW HIGH [--count K] [--table]
//   telvara-curve --output PATH --number N --points FILE [--table]
//
// Anything that would not make a curve is refused with the reason on the error output (status 1)
// and no file; a bad command line gives status 2.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "curves/curve_writer.h"
#include "kit/shown_text.h"
#include "os/data_file.h"
#include "os/save_file.h"
#include "telvara_version.h"

namespace {

const char USAGE[] =
    "usage: telvara-curve --output PATH --number N --formula EXPONENT CONSTANT --multiples LOW HIGH\n"
    "                     [--count K] [--table]\n"
    "       telvara-curve --output PATH --number N --points FILE [--table]\n"
    "       telvara-curve --help | --version\n"
    "  --formula   a curve t = c / (M^a - 1): K points (default 20) from multiple LOW to HIGH\n"
    "  --points    a curve through the points of FILE: one \"multiple time\" pair a line,\n"
    "              times in seconds falling from each line to the next ('#' starts a comment)\n"
    "  --number    the curve's number, 0 to 65535\n"
    "  --table     add the finished table of samples (60 Hz)\n";

// The largest points file read: 255 lines of numbers with room for comments.
constexpr size_t POINTS_FILE_MAX = 1 << 20;
constexpr int DEFAULT_COUNT = 20;

// Messages quote what was typed and what files hold: shown with their control characters escaped,
// so that neither can drive the terminal.
[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "telvara-curve: %s\n%s", kit::terminal_text(message).c_str(), USAGE);
    std::exit(2);
}

[[noreturn]] void refuse(const std::string& message) {
    std::fprintf(stderr, "telvara-curve: %s; no file written\n", kit::terminal_text(message).c_str());
    std::exit(1);
}

double real_option(const std::string& name, const char* text) {
    std::string_view s(text);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        usage_error(name + " needs a number, not '" + text + "'");
    return v;
}

long whole_option(const std::string& name, const char* text, long low, long high) {
    std::string_view s(text);
    long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < low || v > high)
        usage_error(name + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", not '" + text + "'");
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output, points_file;
    bool have_number = false, have_formula = false, have_multiples = false, have_count = false;
    double exponent = 0, constant = 0, low = 0, high = 0;
    int count = DEFAULT_COUNT;
    CurveFileContent content;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--output") output = value();
        else if (arg == "--number") { content.number = uint16_t(whole_option(arg, value(), 0, 65535)); have_number = true; }
        else if (arg == "--formula") {
            exponent = real_option(arg, value());
            constant = real_option(arg, value());
            have_formula = true;
        } else if (arg == "--multiples") {
            low = real_option(arg, value());
            high = real_option(arg, value());
            have_multiples = true;
        } else if (arg == "--count") { count = int(whole_option(arg, value(), 2, 255)); have_count = true; }
        else if (arg == "--points") points_file = value();
        else if (arg == "--table") content.with_table = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("telvara-curve %s\n", TELVARA_VERSION);
            return 0;
        } else usage_error("unknown option '" + arg + "'");
    }
    if (output.empty()) usage_error("--output is needed");
    if (!have_number) usage_error("--number is needed");
    if (have_formula == !points_file.empty()) usage_error("give exactly one of --formula and --points");
    if (have_formula && !have_multiples) usage_error("--formula needs --multiples LOW HIGH");
    if (!have_formula && (have_multiples || have_count)) usage_error("--multiples and --count go with --formula");

    std::string error;
    if (have_formula) {
        content.formula = true;
        content.exponent = exponent;
        content.constant = constant;
        if (!formula_points(exponent, constant, low, high, count, content.points, error)) refuse(error);
        // The file holds the points in order of decreasing time.
        std::stable_sort(content.points.begin(), content.points.end(),
                         [](const CurvePlainPoint& a, const CurvePlainPoint& b) { return a.time > b.time; });
    } else {
        os::FileBytes text = os::read_data_file(points_file, POINTS_FILE_MAX);
        if (!text.ok()) refuse(points_file + ": " + os::file_fault_text(text.fault, text.system_error));
        std::string_view s(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size());
        if (!parse_curve_points_text(s, content.points, error)) refuse(points_file + ": " + error);
    }
    if (!check_curve_points(content.points, error)) refuse(error);

    std::vector<uint8_t> bytes = curve_file_bytes(content);
    // A device, a FIFO or a link to one is never replaced by the file; an existing file keeps its
    // permission bits.
    os::SaveOutcome saved = os::save_file(output, bytes.data(), bytes.size());
    if (!saved.ok()) refuse("cannot write " + output + ": " + os::save_fault_text(saved));
    return 0;
}
