// Arbitrary bytes as the text of TELVARA_MONITOR_HZ: the rate read from it is none, 0, or a
// finite rate within the bounds the measurement screen keeps, never anything else.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "records/monitor_rate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto hz = parse_monitor_rate(text)) {
        bool in_bounds = *hz == 0 || (std::isfinite(*hz) && *hz >= MIN_MONITOR_HZ && *hz <= MAX_MONITOR_HZ);
        if (!in_bounds) std::abort();
    }
    return 0;
}
