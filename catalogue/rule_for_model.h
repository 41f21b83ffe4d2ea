#pragma once
// The rule variant in force for the chosen model.
#include <cstddef>

#include "catalogue/records.h"

// The size of a model name field: 16 characters and their terminator.
constexpr size_t MODEL_NAME_SIZE = 17;

// The rule record of `item` that applies to the model named `model` (the model of the run, at
// most 16 characters): the item's first record when its variant_index is 0, otherwise the first
// of its variant_count consecutive records whose variant_key equals the model's character at
// variant_index (0 beyond the name's end); nullptr when none matches, when `model` is null and
// the item has variants, or when the item's kind has no rule (a RealRule for kind 1, LongRule 2,
// WordRule 3, TextRule 4, ByteRule 12).
const void* rule_for_model(const ItemDescriptor& item, const char* model);
