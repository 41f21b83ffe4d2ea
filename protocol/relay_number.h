#pragma once
// The relay numbers the line can address. A frame's header carries one byte of the number, so a
// relay above 255 cannot be reached: sent, it would address another unit (300 reaches 44).
// 0 is the number before a relay is chosen, and the one files written offline hold.
#include <cstdint>
#include <string_view>

constexpr uint16_t HIGHEST_RELAY_NUMBER = 255;

constexpr bool line_reaches(long relay_number) { return relay_number >= 0 && relay_number <= HIGHEST_RELAY_NUMBER; }

// The relay number typed (leading blanks, an optional sign, then digits; what follows them is not
// read; no digits: 0), or -1 when the line cannot address it (negative, or above 255, however many
// digits it has).
long typed_relay_number(std::string_view typed);
