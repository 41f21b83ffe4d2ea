/*
 * Sums the digits in unsigned arithmetic, where overflow wraps, and applies the sign last: "-12x"
 * sums to 12 and gives -12.
 */
#include "text/decimal.h"

namespace text {

int32_t decimal_value(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint32_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10u + uint32_t(s[i++] - '0');
    if (negative) v = 0u - v;
    return int32_t(v);
}

}  // namespace text
