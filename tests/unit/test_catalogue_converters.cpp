// Converters between the relay's and the program's form, and the measurement dead band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "catalogue/converters.h"

namespace {

enum class Form { Real, Word };

struct Case {
    const char* name;
    ItemConverter convert;
    Form form;
    double before;  // program form before the call
    uint16_t wire;  // relay form (input for from_wire, expected output for to_wire)
    double after;   // program form expected after a from_wire
    bool to_wire;
};

class CatalogueConverters : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& band : dead_bands) band.shown = 0;
    }
    alignas(4) uint8_t value[4] = {};
    ItemDescriptor item{1, 3, 1, 2, value, nullptr, nullptr, nullptr, 0, 0, 0, 0};
    void put(Form form, double v) {
        if (form == Form::Real) {
            float f = float(v);
            std::memcpy(value, &f, 4);
        } else {
            uint16_t w = uint16_t(v);
            std::memcpy(value, &w, 2);
        }
    }
    double get(Form form) {
        if (form == Form::Real) {
            float f;
            std::memcpy(&f, value, 4);
            return f;
        }
        uint16_t w;
        std::memcpy(&w, value, 2);
        return w;
    }
};

TEST_F(CatalogueConverters, Table) {
    const Case cases[] = {
        {"tenths 2.34", tenths_to_wire, Form::Real, 2.34, 23, 0, true},
        {"tenths 2.36", tenths_to_wire, Form::Real, 2.36, 24, 0, true},
        {"half steps 2.3", half_steps_to_wire, Form::Real, 2.3, 25, 0, true},
        {"half steps 2.2", half_steps_to_wire, Form::Real, 2.2, 20, 0, true},
        {"half steps 0.24", half_steps_to_wire, Form::Real, 0.24, 0, 0, true},
        {"half steps 0.26", half_steps_to_wire, Form::Real, 0.26, 5, 0, true},
        {"frequency 50", frequency_to_wire, Form::Word, 0, 50, 0, true},
        {"frequency 60", frequency_to_wire, Form::Word, 1, 60, 0, true},
        {"bit 1", bit_to_index_word, Form::Word, 1, 0, 0, true},
        {"bit 32", bit_to_index_word, Form::Word, 32, 5, 0, true},
        {"bit 128", bit_to_index_word, Form::Word, 128, 7, 0, true},
        {"bit 0", bit_to_index_word, Form::Word, 0, 5, 0, true},
        {"bit 3", bit_to_index_word, Form::Word, 3, 5, 0, true},
        {"bit 256", bit_to_index_word, Form::Word, 256, 5, 0, true},
        {"tenths from 25", tenths_from_wire, Form::Real, 7, 25, float(2.5), false},
        {"tenths from 23", tenths_from_wire, Form::Real, 7, 23, float(23 * 0.1), false},
        {"frequency from 50", frequency_from_wire, Form::Word, 7, 50, 0, false},
        {"frequency from 60", frequency_from_wire, Form::Word, 7, 60, 1, false},
        {"frequency from 55", frequency_from_wire, Form::Word, 7, 55, 2, false},
        {"index 0", index_to_bit_word, Form::Word, 7, 0, 1, false},
        {"index 7", index_to_bit_word, Form::Word, 7, 7, 128, false},
        {"index 9 keeps", index_to_bit_word, Form::Word, 4, 9, 4, false},
        {"index reads the low byte only", index_to_bit_word, Form::Word, 4, 0x0302, 4, false},
        {"measure 0", measure_from_wire<0>, Form::Real, 0, 400, 10.0, false},
        {"measure 3", measure_from_wire<3>, Form::Real, 0, 200, 100.0, false},
        {"measure 4", measure_from_wire<4>, Form::Real, 0, 700, 700.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.form, c.before);
        uint8_t wire[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        uint16_t offset = 10;
        if (c.to_wire) {
            ASSERT_EQ(c.convert(&item, wire, &offset), 1);
            EXPECT_EQ(wire[0] | (wire[1] << 8), c.wire);
            EXPECT_EQ(wire[2], 0xEE);
        } else {
            wire[0] = uint8_t(c.wire);
            wire[1] = uint8_t(c.wire >> 8);
            ASSERT_EQ(c.convert(&item, wire, &offset), 1);
            EXPECT_EQ(get(c.form), c.after);
        }
        EXPECT_EQ(offset, 12);
    }
}

// Values with no relay form refuse the write: nothing written, the offset stays.
TEST_F(CatalogueConverters, RefusesValuesWithoutRelayForm) {
    struct Refusal {
        ItemConverter convert;
        Form form;
        double v;
    } cases[] = {
        {frequency_to_wire, Form::Word, 2},       {frequency_to_wire, Form::Word, 0xFFFF},
        {tenths_to_wire, Form::Real, -1.0},       {tenths_to_wire, Form::Real, 7000.0},
        {half_steps_to_wire, Form::Real, 7000.0}, {tenths_to_wire, Form::Real, std::nan("")},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.v);
        put(c.form, c.v);
        uint8_t wire[2] = {0xEE, 0xEE};
        uint16_t offset = 0;
        EXPECT_EQ(c.convert(&item, wire, &offset), 0);
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(wire[0], 0xEE);
    }
}

struct Reading {
    int channel;
    double x;
    float shown;
};

TEST_F(CatalogueConverters, DeadBandRules) {
    const Reading sequence[] = {
        {0, 10.0, 10.0f},                        // a change beyond the tolerance is shown
        {0, 10.225, 10.0f},                      // held: 0.225 < 0.2 + 10.225 / 256
        {0, 10.3, 10.3f},                        // 0.3 passes
        {0, 0.0, 0.0f},                          // a reading of 0 is shown at once
        {0, 0.1, 0.0f},                          // and then small changes are held again
        {4, 506.0, 506.0f}, {4, 512.0, 506.0f},  // a change equal to the tolerance (5 + 512 / 512) is held
        {4, 513.0, 513.0f}, {3, 361.0, 999.0f},  // beyond 360.5
        {3, 100.0, 100.0f},                      // compared with 999.0, so taken at once
        {4, 801.0, 999.0f}, {4, 998.0, 999.0f},  // held near 999, and still out of range
        {4, 20.0, 20.0f},   {1, 5.0, 5.0f},      // channels keep their own state
        {2, 0.1, 0.0f},
    };
    for (const Reading& r : sequence) {
        SCOPED_TRACE(testing::Message() << "channel " << r.channel << " x " << r.x);
        EXPECT_EQ(dead_band_filter(r.channel, r.x), r.shown);
    }
}

// Items of "D" and "R" on the same channel share its state.
TEST_F(CatalogueConverters, MeasurementChannelFromWire) {
    uint8_t wire[2] = {0xD2, 0x02};  // 722 counts of channel 3: 361.0
    uint16_t offset = 0;
    measure_from_wire<3>(&item, wire, &offset);
    EXPECT_EQ(get(Form::Real), INVALID_MEASURE);
    wire[0] = 0xC8;  // 200 counts: 100.0 (next valid reading replaces it)
    wire[1] = 0;
    measure_from_wire<3>(&item, wire, &offset);
    EXPECT_EQ(get(Form::Real), 100.0);
    EXPECT_EQ(dead_bands[3].shown, 100.0f);
}

TEST_F(CatalogueConverters, AccessCodePayload) {
    struct {
        const char* word;
        int32_t code;
    } cases[] = {{"1234", 1234}, {"  -12x", -12}, {"abc", 0}, {"", 0}, {"9999999", 9999999}};
    char full_word[8];
    for (auto& c : cases) {
        SCOPED_TRACE(c.word);
        std::memset(full_word, 0, sizeof full_word);
        std::strncpy(full_word, c.word, sizeof full_word - 1);
        uint8_t out[6] = {0, 0, 0, 0, 0xEE, 0xEE};
        uint16_t length = 3;
        EXPECT_EQ(access_code_payload(reinterpret_cast<const uint8_t*>(full_word), out, &length), 1);
        EXPECT_EQ(length, 7);
        int32_t got =
            int32_t(uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(out[3]) << 24);
        EXPECT_EQ(got, c.code);
        EXPECT_EQ(out[4], 0xEE);
    }
    // A word that fills all 8 bytes without a terminator is read no further.
    std::memcpy(full_word, "12345678", 8);
    uint8_t out[4];
    uint16_t length = 0;
    access_code_payload(reinterpret_cast<const uint8_t*>(full_word), out, &length);
    EXPECT_EQ(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24, 12345678);
}

}  // namespace
