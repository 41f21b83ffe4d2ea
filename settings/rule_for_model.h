#pragma once
// The rule variant in force for the chosen model.
#include "catalogue/records.h"

// The rule record of `item` that applies to selected_model: the item's first record when its
// variant_index is 0, otherwise the first of its variant_count consecutive records whose
// variant_key equals selected_model's character at variant_index; nullptr when none matches or
// the item's kind has no rule (a RealRule for kind 1, LongRule 2, WordRule 3, TextRule 4, ByteRule 12).
const void* rule_for_model(const ItemDescriptor& item);
