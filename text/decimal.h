#pragma once
// Decimal text read the way the system reads every number it is given: leading blanks and tabs
// skipped, an optional sign, then digits up to the first other character; no digit gives 0.
#include <cstdint>
#include <string_view>

namespace text {

// The value as a signed 32-bit number (wrapping as a 32-bit sum would; never undefined).
int32_t decimal_value(std::string_view s);

}  // namespace text
