#pragma once
// The settings the relay holds, written to a file after every write it stores (--state-out), so
// that a test can compare what the program says it wrote with what the relay took.
#include <string>

#include "relay_state.h"

namespace sim {

// Writes one line per known item of the settings groups "G" and "P": the group code, the item
// number and the item's bytes in hexadecimal ("P 0 96 00"), into a file beside `path` renamed
// over it, so a reader never sees half of it. Nothing when `path` is empty.
void write_settings_state(const std::string& path, RelayState& state);

}  // namespace sim
