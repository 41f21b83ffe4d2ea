#pragma once
// Whether a value stands for its item: the item's rule for the model (its limits, its special
// value, its list), and for a number what the relay will hold of it, taken there and back
// through the item's converters. The settings form asks it as each field is left and says why a
// value is refused; the shell program's import asks it of every value of a file, with the same
// reasons.
#include <cstdint>
#include <string>

#include "catalogue/records.h"

enum class ValueVerdict {
    stands,
    out_of_range,   // outside the rule's limits (program message 709, with the range)
    not_in_list,    // not one of the rule's list (710)
    no_relay_form,  // the relay cannot hold it (714, with the range)
};

// The program message that says why a value was refused (0 for one that stands).
int verdict_message(ValueVerdict verdict);
// Whether the refusal is told with the rule's range after it.
bool verdict_shows_range(ValueVerdict verdict);

// The verdict of a refusal by the rule: not in the list for a list item, out of range otherwise.
ValueVerdict rule_refusal(const ItemDescriptor& item);

// What `rule` (the item's rule for the model) lets the item hold, as the help line gives it
// ("2.00 / 90.00", "2 / 60", "0 , 2 / 60" with the special value); empty for a rule of a list, a
// text rule that takes every character, or no rule.
std::string rule_range_text(const ItemDescriptor& item, const void* rule);

// The number held in a real, long or word item's value, checked by `rule`; when it stands and it
// changes form on its way to the relay and back (converted_both_ways in `group`), it is replaced
// by what the relay will hold of it, which must stand by the rule too (a refused value is put
// back as it was). `moved` says whether the value was replaced by another.
ValueVerdict settle_number_value(const GroupRecord* group, const ItemDescriptor& item, const void* rule,
                                 bool* moved = nullptr);
// A byte item's value, given as a wider number: it must fit a byte and stand by `rule`.
ValueVerdict check_byte_value(const ItemDescriptor& item, const void* rule, unsigned value);
// A text item's value (its characters, blank-padded to its count by the caller) by `rule`.
ValueVerdict check_text_value(const ItemDescriptor& item, const void* rule);
