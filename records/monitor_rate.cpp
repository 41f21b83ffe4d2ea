/*
 * Trims the text, gathers its digits into one whole number and scales that once at the end.
 */
#include "records/monitor_rate.h"

namespace {
constexpr size_t LONGEST_RATE = 16;
}  // namespace

std::optional<double> parse_monitor_rate(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty() || text.size() > LONGEST_RATE) return std::nullopt;
    // Digits with at most one decimal point, read by hand: no locale, sign, exponent or infinity.
    double whole = 0, scale = 1;
    bool point = false, digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) scale /= 10;
            whole = whole * 10 + (c - '0');
        } else if ((c == '.' || c == ',') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone "." gets through the loop without a digit.
    if (!digits) return std::nullopt;
    // "2.5" arrives here as whole 25 and scale 0.1.
    double hz = whole * scale;
    // Zero has to leave before the range check, which would refuse it as below MIN_MONITOR_HZ.
    if (hz == 0) return 0.0;
    if (hz < MIN_MONITOR_HZ || hz > MAX_MONITOR_HZ) return std::nullopt;
    return hz;
}
