#include "catalogue/converters.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "os/little_endian.h"
#include "text/decimal.h"

const uint16_t FREQUENCY_TABLE[2] = {50, 60};

DeadBand dead_bands[MEASURE_CHANNELS] = {};

namespace {

float get_real(const ItemDescriptor* item) {
    float v;
    std::memcpy(&v, item->value, sizeof v);
    return v;
}
void set_real(const ItemDescriptor* item, double v) {
    float f = float(v);
    std::memcpy(item->value, &f, sizeof f);
}
uint16_t get_word(const ItemDescriptor* item) {
    uint16_t v;
    std::memcpy(&v, item->value, sizeof v);
    return v;
}
void set_word(const ItemDescriptor* item, uint16_t v) { std::memcpy(item->value, &v, sizeof v); }

struct Channel {
    double scale, base, slope, maximum;  // maximum 0: no range check
};
constexpr Channel CHANNELS[MEASURE_CHANNELS] = {
    {0.025, 0.2, 1.0 / 256, 0},   {0.025, 0.2, 1.0 / 256, 0},   {0.025, 0.2, 1.0 / 256, 0},
    {0.5, 0.5, 1.0 / 256, 360.5}, {1.0, 5.0, 1.0 / 512, 800.0},
};

// truncate(v) as a 16-bit wire value, or false when the value has no 16-bit unsigned form.
bool wire_word(double v, uint16_t& out) {
    if (!std::isfinite(v)) return false;
    // Truncated before the range test, so 65535.9 passes as 65535 and -0.5 as 0; outside the range
    // the cast would be undefined.
    double t = std::trunc(v);
    if (t < 0 || t > 65535) return false;
    out = uint16_t(t);
    return true;
}

}  // namespace

float dead_band_filter(int channel, double x) {
    const Channel& c = CHANNELS[channel];
    DeadBand& band = dead_bands[channel];
    double tolerance = c.base + x * c.slope;
    // Zero bypasses the tolerance: on channel 4 a shown 4 would otherwise stay at a reading of 0,
    // within the tolerance of 5.
    if (std::fabs(x - double(band.shown)) > tolerance || x == 0.0) band.shown = float(x);
    // Kept after the check, so the reading after an out-of-range one is taken at once.
    if (c.maximum != 0 && (band.shown < 0 || double(band.shown) > c.maximum)) band.shown = INVALID_MEASURE;
    return band.shown;
}

// The channel is a template argument because the ItemConverter signature cannot pass one.
template <int CHANNEL>
int measure_from_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    double x = os::le16(position) * CHANNELS[CHANNEL].scale;
    set_real(item, dead_band_filter(CHANNEL, x));
    *offset += 2;
    return 1;
}
template int measure_from_wire<0>(const ItemDescriptor*, uint8_t*, uint16_t*);
template int measure_from_wire<1>(const ItemDescriptor*, uint8_t*, uint16_t*);
template int measure_from_wire<2>(const ItemDescriptor*, uint8_t*, uint16_t*);
template int measure_from_wire<3>(const ItemDescriptor*, uint8_t*, uint16_t*);
template int measure_from_wire<4>(const ItemDescriptor*, uint8_t*, uint16_t*);

int tenths_from_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    set_real(item, os::le16(position) * 0.1);
    *offset += 2;
    return 1;
}

int tenths_to_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    uint16_t w;
    if (!wire_word(double(get_real(item)) * 10 + 0.5, w)) return 0;
    os::put_le16(position, w);
    *offset += 2;
    return 1;
}

int half_steps_to_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    uint16_t halves;
    // 12.3 gives 25 halves, sent as 125 tenths; the limit of 13107 halves keeps the product within
    // 65535.
    if (!wire_word(double(get_real(item)) * 2 + 0.5, halves) || halves > 65535 / 5) return 0;
    os::put_le16(position, uint16_t(halves * 5));
    *offset += 2;
    return 1;
}

int frequency_to_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    uint16_t index = get_word(item);
    if (index >= sizeof FREQUENCY_TABLE / sizeof FREQUENCY_TABLE[0]) return 0;
    os::put_le16(position, FREQUENCY_TABLE[index]);
    *offset += 2;
    return 1;
}

int frequency_from_wire(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    uint16_t f = os::le16(position);
    // An unknown frequency ends the loop at 2, an index frequency_to_wire refuses to send back.
    uint16_t index = 0;
    while (index < 2 && FREQUENCY_TABLE[index] != f) ++index;
    set_word(item, index);
    *offset += 2;
    return 1;
}

int bit_to_index_word(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    uint16_t b = get_word(item);
    uint16_t index = 5;
    // 0x10 gives 4; 0x11 equals no single bit and keeps the 5.
    for (uint16_t k = 0; k < 8; ++k)
        if (b == (1u << k)) index = k;
    os::put_le16(position, index);
    *offset += 2;
    return 1;
}

int index_to_bit_word(const ItemDescriptor* item, uint8_t* position, uint16_t* offset) {
    uint8_t k = position[0];
    // 3 becomes 8. The offset moves on even for a number above 7, so later items stay aligned.
    if (k <= 7) set_word(item, uint16_t(1u << k));
    *offset += 2;
    return 1;
}

int access_code_payload(const uint8_t* payload, uint8_t* position, uint16_t* length) {
    // The payload is the run's full-access word, NUL-terminated within its 8 bytes; without one
    // the code is 0.
    const char* text = reinterpret_cast<const char*>(payload);
    std::string_view word(text ? text : "", text ? strnlen(text, 8) : 0);
    uint32_t code = uint32_t(text::decimal_value(word));
    // Low byte first whatever the host's order: a code of 1234 goes out as D2 04 00 00.
    for (int i = 0; i < 4; ++i) position[i] = uint8_t(code >> (8 * i));
    *length += 4;
    return 1;
}
