#pragma once
// How often the measurement screen reads the relay: at most as often as a person can follow,
// 10 turns a second unless the environment variable TELVARA_MONITOR_HZ says otherwise, so that a
// relay behind a fast link is not flooded with reads.
#include <optional>
#include <string_view>

constexpr double DEFAULT_MONITOR_HZ = 10;
// The highest rate the variable may set; 0 sets no pace at all (as fast as the line answers).
constexpr double MAX_MONITOR_HZ = 1000;
constexpr double MIN_MONITOR_HZ = 0.1;

// The rate a text of TELVARA_MONITOR_HZ sets: a decimal number ("10", "2.5", "0.5"; '.' or ','),
// 0 or from 0.1 to 1000, blanks around it allowed. None for anything else (a sign, an exponent,
// "inf", more than 16 characters, a value out of range).
std::optional<double> parse_monitor_rate(std::string_view text);
