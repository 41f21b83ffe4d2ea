#pragma once
// The value display of a group: every present item's label at the place the device catalogue
// gives for it, one row higher, and its value beside it in the value colour. It shows whatever
// the items hold; it never talks to the relay.
#include <cstddef>

#include "catalogue/records.h"
#include "kit/window.h"

// Draws `group` into `window` (opened and closed by the caller): the window's top line carries
// the group's title, `model` and the product title; `display_kind` 'C' is a colour display.
// Nothing is cleared first: each call writes over what the last one left. Returns 1.
int show_group_values(const GroupRecord& group, kit::WindowId window, const char* model, char display_kind);

// The printf format of a numeric item of kind 1, 2, 3 or 12, built from the item's rule into one
// static buffer that the next call overwrites; for any other kind (or an item without a rule)
// the buffer is returned unchanged. A rule whose max is 0 gives a width digit of 1.
const char* group_value_format(int kind, const ItemDescriptor& item);

// The printf format of a number of `kind` (1, 2, 3 or 12) under `rule` into `out` (another kind
// leaves it as it is). A real rule whose min is at most 0.2 takes a third decimal, in one more
// column when `small_min_widens` (the group display) or in the same width (record views).
void number_format(char* out, size_t size, int kind, const void* rule, bool small_min_widens);
