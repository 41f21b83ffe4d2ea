#pragma once
// Whether a value stands for its item: the item's rule for the model (its limits, its special
// value, its list), and for a number what the relay will hold of it, taken there and back
// through the item's converters. The settings form asks it as each field is left and says why a
// value is refused; the shell program's import asks it of every value of a file, with the same
// reasons. check_group_rules asks the same of every value a write would send, whatever put it
// there (the form, a file, an import, a read that left items out), and every write asks it
// before anything goes on the line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// Why a value that a write would send does not stand.
enum class RuleBreach : uint8_t {
    below_range,          // under the limits of its rule
    above_range,          // over them (or not a number at all)
    not_in_list,          // not one of its rule's list of values
    no_relay_form,        // the relay cannot hold it: the item's converter refuses it
    option_not_in_table,  // an option code, or a one-of-eight value, that no entry of its table names
    bit_outside_mask,     // a bit set that its table does not name
    unknown,              // its value is not known: never read, or left out of a reply
};

// One value that does not stand: the item (by its index in the group) and why.
struct RuleFault {
    const GroupRecord* group = nullptr;
    size_t item = 0;
    RuleBreach breach = RuleBreach::unknown;
};

// Every value a write of `group` sends (its present items in its mask), as `block` holds them (a
// copy of the group's storage block; empty: the storage itself), checked by the item's rule for
// `model` (as rule_for_model picks it; nullptr: the first), its option table and its converter.
// The items of `unknown` are not known, whatever they hold, and fault as such. Empty when every
// value stands; otherwise one fault per item, in item order. Changes nothing.
std::vector<RuleFault> check_group_rules(const GroupRecord& group, const char* model,
                                         std::span<const uint8_t> block = {}, const std::vector<size_t>& unknown = {});

// The breach check_group_rules finds in item `index` alone (none for a value that stands, or that
// a write does not send), without the cost of checking the rest of the group.
std::optional<RuleBreach> item_rule_breach(const GroupRecord& group, size_t index, const char* model,
                                           std::span<const uint8_t> block = {});

// A fault as the user reads it (code page 437, the catalogue's): the value as `block` holds it
// (empty: the group's storage), the raw bytes in hexadecimal beside the number they make, never a
// wrapped number, then why it does not stand with the rule's limits: "60000 (0xEA60) above its
// rule 10 / 500", "0.00 (0x00000000) below its rule 2.00 / 90.00", "0x0000 not one of its
// options"; an unknown value says what to do about it.
std::string rule_fault_text(const RuleFault& fault, const char* model, std::span<const uint8_t> block = {});
// The value part of it alone: "60000 (0xEA60)"; empty for a value not known.
std::string rule_fault_value(const RuleFault& fault, const char* model, std::span<const uint8_t> block = {});
// Why it does not stand, alone: "above its rule 10 / 500".
std::string rule_fault_reason(const RuleFault& fault, const char* model);
// The same after the item's label: "Ground delay (ms): 60000 (0xEA60) above its rule 10 / 500".
std::string rule_fault_line(const RuleFault& fault, const char* model, std::span<const uint8_t> block = {});
