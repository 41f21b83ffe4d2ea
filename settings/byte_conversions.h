#pragma once
// The byte and date conversions of the settings form and the value displays.
#include <cstdint>

// Bytes of the texts that byte_to_bit_text and format_date3 write: eight characters and a
// terminator.
constexpr int BYTE_TEXT_SIZE = 9;

// The position of the set bit of `byte`: 1 gives 0, 2 gives 1, ..., 128 gives 7; 0 gives 0.
// Defined for 0 and single bits only (for others it gives the position of the lowest set bit).
int bit_number(uint8_t byte);

// True when `byte` is 0 or has exactly one bit set: the bytes bit_number is defined for.
bool single_bit_or_zero(uint8_t byte);

// Writes eight characters '0' and '1', most significant bit first, and a terminator.
void byte_to_bit_text(uint8_t byte, char text[BYTE_TEXT_SIZE]);

// Writes the three bytes, taken as signed values, as "%02d/%02d/%02d". A text that would be
// longer than eight characters (a negative byte) is cut at eight: the buffer is never overrun.
void format_date3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE]);

// The same with ':' between the numbers, for the text of a time field.
void format_time3(const uint8_t bytes[3], char text[BYTE_TEXT_SIZE]);

// Stores, each as one byte, the decimal values of the numbers that start at characters 0, 3 and
// 6 of `text` (a number that is missing or not made of digits gives 0). `text` holds at least
// eight characters or ends earlier with a terminator.
void parse_date3(const char* text, uint8_t bytes[3]);
