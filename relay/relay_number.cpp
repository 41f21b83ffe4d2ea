/*
 * Parses a typed relay number by hand, so that out-of-range input gives -1, and reports numbers
 * the line cannot address.
 */
#include "relay/relay_number.h"

#include <string>

#include "screen/conventions.h"
#include "text/catalog.h"

long typed_relay_number(std::string_view typed) {
    size_t i = 0;
    while (i < typed.size() && (typed[i] == ' ' || typed[i] == '\t')) ++i;
    bool negative = false;
    if (i < typed.size() && (typed[i] == '+' || typed[i] == '-')) negative = typed[i++] == '-';
    long value = 0;
    for (; i < typed.size() && typed[i] >= '0' && typed[i] <= '9'; ++i) {
        value = value * 10 + (typed[i] - '0');
        // Checked at each digit, value never exceeds 2559 (255 * 10 + 9), so long input cannot
        // overflow.
        if (value > HIGHEST_RELAY_NUMBER) return -1;  // more digits only make it larger
    }
    // "-0" still gives 0; "-5" gives -1.
    return negative && value != 0 ? -1 : value;
}

void show_unreachable_relay(std::string_view number) {
    std::string message = std::string(text::program_text(570)) + " " + std::string(number);
    show_error(message.c_str());
}
