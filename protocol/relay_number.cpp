/*
 * Parses the typed text by hand in one forward pass.
 */
#include "protocol/relay_number.h"

long typed_relay_number(std::string_view typed) {
    size_t i = 0;
    while (i < typed.size() && (typed[i] == ' ' || typed[i] == '\t')) ++i;
    bool negative = false;
    if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) negative = typed[i++] == '-';
    long value = 0;
    for (; i < typed.size() && typed[i] >= '0' && typed[i] <= '9'; ++i) {
        // From at most 255 this step reaches at most 2559, so it cannot overflow.
        value = value * 10 + (typed[i] - '0');
        if (value > HIGHEST_RELAY_NUMBER) return -1;  // more digits only make it larger
    }
    // So "-0" gives 0 and "-5" gives -1.
    return negative && value != 0 ? -1 : value;
}
