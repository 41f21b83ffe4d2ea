// What the relay will hold of a typed number, and the relay's step, through the converters.
#include <gtest/gtest.h>

#include <cstring>

#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "catalogue/relay_value.h"

namespace {

// An item of the test's own, so that the group's storage is not touched.
ItemDescriptor real_item(ItemConverter to_wire, ItemConverter from_wire, void* value) {
    return ItemDescriptor{KIND_REAL, 1, 1, 2, value, nullptr, to_wire, from_wire, 40, 0, 0, 0};
}

TEST(RelayValue, NumbersComeBackAsTheRelayHoldsThem) {
    alignas(4) uint8_t value[4] = {};
    ItemDescriptor halves = real_item(half_steps_to_wire, tenths_from_wire, value);
    ItemDescriptor tenths = real_item(tenths_to_wire, tenths_from_wire, value);
    struct Case {
        const ItemDescriptor& item;
        double typed;
        float held;
        double step;
    } cases[] = {
        {halves, 20.3, 20.5f, 0.5}, {halves, 20.2, 20.0f, 0.5}, {halves, 20.5, 20.5f, 0.5}, {halves, 90.0, 90.0f, 0.5},
        {tenths, 0.25, 0.3f, 0.1},  {tenths, 0.24, 0.2f, 0.1},  {tenths, 99.0, 99.0f, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        std::optional<double> held = relay_value(c.item, c.typed);
        ASSERT_TRUE(held);
        EXPECT_EQ(float(*held), c.held);
        EXPECT_NEAR(relay_step(c.item, *held), c.step, 1e-5);
    }
    // The scratch is the converters' own: the item's storage is not touched.
    uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(value, zero, 4), 0);
    // A value with no relay form (beyond the 16 bits of the wire) has none.
    EXPECT_FALSE(relay_value(tenths, 7000.0));
    EXPECT_FALSE(relay_value(halves, -3.0));
    // At the top of the relay's forms the step is found below.
    EXPECT_NEAR(relay_step(tenths, 6553.5), 0.1, 1e-3);
}

TEST(RelayValue, OnlyNumbersWithBothConvertersInAConvertingGroupAreConverted) {
    alignas(4) uint8_t value[4] = {};
    ItemDescriptor both = real_item(half_steps_to_wire, tenths_from_wire, value);
    ItemDescriptor one_way = real_item(nullptr, tenths_from_wire, value);
    ItemDescriptor option{KIND_OPTION, 1, 1, 2, value, nullptr, frequency_to_wire, frequency_from_wire, 30, 0, 0, 0};
    GroupRecord converting{'*', 22, 'T', 0, 'A', 1, 1, 1, {0x80}, 1, &both, 4, value, 4, 4};
    GroupRecord raw = converting;
    raw.convert_on_write = 0;
    EXPECT_TRUE(converted_both_ways(converting, both));
    EXPECT_FALSE(converted_both_ways(raw, both));
    EXPECT_FALSE(converted_both_ways(converting, one_way));
    EXPECT_FALSE(converted_both_ways(converting, option));
    EXPECT_FALSE(relay_value(one_way, 2.0));
    // A whole number with converters of its own steps by whole numbers.
    ItemDescriptor word{KIND_WORD, 1, 1, 2, value, nullptr, frequency_to_wire, frequency_from_wire, 30, 0, 0, 0};
    EXPECT_EQ(relay_value(word, 1.0), 1.0);
    EXPECT_FALSE(relay_value(word, 2.0));  // no frequency for index 2
    EXPECT_EQ(relay_step(word, 0.0), 1.0);
    EXPECT_EQ(relay_step(word, 1.0), 1.0);  // found below: index 2 has no relay form
}

}  // namespace
