#pragma once
// Converters between the relay's form of a value (little-endian, on the wire) and the program's
// form (in the group's storage block), the measurement dead-band filter and the payload builder
// of the access-code command. Every item converter takes 2 bytes of payload.
#include <cstdint>

#include "catalogue/records.h"

// Shown by the angle and power channels when the reading is out of their range.
constexpr float INVALID_MEASURE = 999.0f;

// Wire values of the frequency options: index 0 is 50 Hz, index 1 is 60 Hz.
extern const uint16_t FREQUENCY_TABLE[2];

// The dead band of one measurement channel: the value shown, kept for the whole run so that a
// reading that moves less than its tolerance does not flicker on screen.
struct DeadBand {
    float shown;
};
constexpr int MEASURE_CHANNELS = 5;
extern DeadBand dead_bands[MEASURE_CHANNELS];

// The value to show for a new reading `x` of `channel` (0 to 4); updates the channel's state.
float dead_band_filter(int channel, double x);

// Relay count of measurement channel CHANNEL into a real, through the channel's dead band.
template <int CHANNEL>
int measure_from_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
extern template int measure_from_wire<0>(const ItemDescriptor*, uint8_t*, uint16_t*);
extern template int measure_from_wire<1>(const ItemDescriptor*, uint8_t*, uint16_t*);
extern template int measure_from_wire<2>(const ItemDescriptor*, uint8_t*, uint16_t*);
extern template int measure_from_wire<3>(const ItemDescriptor*, uint8_t*, uint16_t*);
extern template int measure_from_wire<4>(const ItemDescriptor*, uint8_t*, uint16_t*);

// Relay tenths into a real.
int tenths_from_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
// A real into tenths, rounded half up. 0 (nothing written) when the value does not fit 0..65535.
int tenths_to_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
// A real rounded to the nearest half, sent in tenths. 0 when the tenths do not fit 0..65535.
int half_steps_to_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
// Option index into its frequency. 0 (nothing written) for an index with no frequency.
int frequency_to_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
// Frequency into its option index; 2 when the relay sends a frequency the table lacks.
int frequency_from_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
// One-of-eight bit value into its bit number (5 when the value is not a single low bit).
int bit_to_index_word(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);
// Bit number (low byte) into its one-of-eight value; a number above 7 leaves the value.
int index_to_bit_word(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);

// Payload of the access-code broadcast: the full access word (`payload`, NUL-terminated within
// 8 bytes) read as a decimal number, 4 bytes.
int access_code_payload(const uint8_t* payload, uint8_t* position, uint16_t* length);
