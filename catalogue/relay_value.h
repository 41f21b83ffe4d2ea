#pragma once
// What the relay will hold of a number the user typed: the value taken to the relay's form with
// the item's to_wire converter and back with its from_wire, as a write of the group and a read
// that follows it do. The settings form shows and keeps that result, so that the screen, the
// group's storage and the settings files hold what the relay holds.
#include <optional>

#include "catalogue/records.h"

// The value of a number item (real, long or word) as a double, and a double stored into it
// (false, storage unchanged, when it does not fit the item's form).
double number_value(const ItemDescriptor& item);
bool set_number_value(const ItemDescriptor& item, double value);

// Whether the item's value changes form on its way to the relay and back: a number item (real,
// long or word) with both converters, in a group that converts on write and on read. Other
// values travel byte for byte and are held as they are.
bool converted_both_ways(const GroupRecord& group, const ItemDescriptor& item);

// `value` as the relay will hold it, read back into the item's own form (a real as a 32-bit
// real, a long and a word as whole numbers); none when it has no relay form (to_wire refuses
// it). Only for items whose converters keep no state (the settings items; not the
// measurements, whose reading passes a dead band).
std::optional<double> relay_value(const ItemDescriptor& item, double value);

// The relay's step at `held` (a value the relay holds): the distance from it to the nearest
// other value the relay can hold, found through the converters themselves, above it or, at the
// top of the relay's forms, below it. 0 when the converters give no other value.
double relay_step(const ItemDescriptor& item, double held);
