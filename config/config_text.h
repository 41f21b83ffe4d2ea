#pragma once
// The configuration record as a user reads it (telvara-config show): one line per field, the
// access words masked, and a value the program would not take said so.
#include <string>
#include <vector>

#include "config/config.h"

// The lines for `record`. `port_entry` says what the suite's COM<N> of the record's port leads
// to ("COM1 -> /dev/ttyUSB0"), "" when the suite has none (the port is /dev/ttyS<N-1>). Every
// text the record holds is shown with its control characters escaped.
std::vector<std::string> describe_config(const ConfigRecord& record, const std::string& port_entry);
