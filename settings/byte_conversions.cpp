/*
 * Converts between three bytes and the eight-character date or time text of a form field.
 */
#include "settings/byte_conversions.h"

#include <cstdio>
#include <cstring>

namespace {

template <size_t N>
void format3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE], const char (&format)[N]) {
    // Negative bytes make a longer text: format it whole, keep eight characters.
    char whole[16];
    // A byte of 200 is taken as -56. The longest text, "-128/-128/-128", has 14 characters and
    // fits; the shortest has eight, so the copy below reads only written ones.
    std::snprintf(whole, sizeof whole, format, int(int8_t(bytes[0])), int(int8_t(bytes[1])), int(int8_t(bytes[2])));
    std::memcpy(text, whole, BYTE_TEXT_SIZE - 1);
    text[BYTE_TEXT_SIZE - 1] = 0;
}

}  // namespace

void format_date3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE]) { format3(bytes, text, "%02d/%02d/%02d"); }

void format_time3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE]) { format3(bytes, text, "%02d:%02d:%02d"); }

void parse_date3(const char* text, uint8_t bytes[3]) {
    size_t len = strnlen(text, 8);
    for (int k = 0; k < 3; ++k) {
        unsigned value = 0;
        // Two digits at most: the field holds "nn/nn/nn".
        for (size_t i = size_t(3 * k); i < len && i < size_t(3 * k + 2); ++i) {
            if (text[i] < '0' || text[i] > '9') break;
            value = value * 10 + unsigned(text[i] - '0');
        }
        // Digits before a stray character still count: "05/1x/99" gives 5, 1 and 99.
        bytes[k] = uint8_t(value);
    }
}
