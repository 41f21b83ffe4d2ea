#pragma once
// The date conversions of the settings form; the bits of a byte are the value texts'
// (catalogue/value_text.h).
#include <cstdint>

#include "catalogue/value_text.h"  // BYTE_TEXT_SIZE, bit_number, single_bit_or_zero, byte_to_bit_text

// Writes the three bytes, taken as signed values, as "%02d/%02d/%02d". A text that would be
// longer than eight characters (a negative byte) is cut at eight: the buffer is never overrun.
void format_date3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE]);

// The same with ':' between the numbers, for the text of a time field.
void format_time3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE]);

// Stores, each as one byte, the decimal values of the numbers that start at characters 0, 3 and
// 6 of `text` (a number that is missing or not made of digits gives 0). `text` holds at least
// eight characters or ends earlier with a terminator.
void parse_date3(const char* text, uint8_t bytes[3]);
