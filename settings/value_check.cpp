/*
 * Judges item values with the validator their rule carries, and turns a refusal into a verdict,
 * its message number and a range text. The checks share one template that casts the untyped rule
 * to the struct of the item's kind, so kind and rule must belong together. Numbers take a longer
 * path than bytes and text: the rule is asked first, then the relay's converters, then the rule
 * again if the conversion gave another number. That path works in place on item.value, while the
 * byte and text checks change nothing.
 */
#include "settings/value_check.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "catalogue/relay_value.h"
#include "catalogue/value_rules.h"

namespace {

constexpr int OUT_OF_RANGE = 709;
constexpr int NOT_IN_LIST = 710;
constexpr int NO_RELAY_FORM = 714;

// A rule without a validator (a display-only item) accepts any value.
template <typename Rule>
bool check(const void* rule, const void* value, uint16_t kind) {
    // A missing rule accepts the value as well. Otherwise the validator gets the rule back
    // untyped, and any nonzero result means accepted.
    if (!rule) return true;
    const Rule& r = *static_cast<const Rule*>(rule);
    return r.validator ? r.validator(value, kind, rule) != 0 : true;
}

bool check_number(const ItemDescriptor& item, const void* rule) {
    switch (item.kind & KIND_MASK) {
        case KIND_REAL: return check<RealRule>(rule, item.value, item.kind);
        case KIND_LONG: return check<LongRule>(rule, item.value, item.kind);
        default: return check<WordRule>(rule, item.value, item.kind);
    }
}

template <typename Rule>
std::string integer_range(const Rule& r, uint16_t kind) {
    char buf[64];
    // A special value may lie outside the limits, so it goes in front of them: special 0 with
    // limits 2 and 60 gives "0 , 2 / 60".
    if (kind & SPECIAL_ALLOWED)
        std::snprintf(buf, sizeof buf, "%d , %d / %d", int(r.special), int(r.min), int(r.max));
    else
        std::snprintf(buf, sizeof buf, "%d / %d", int(r.min), int(r.max));
    return buf;
}

// Bytes to save before a number is overwritten; meant for word, long and real items only, as 4 is
// the answer for every kind but a word.
size_t value_size(const ItemDescriptor& item) {
    switch (item.kind & KIND_MASK) {
        case KIND_WORD: return 2;
        default: return 4;
    }
}

}  // namespace

int verdict_message(ValueVerdict verdict) {
    switch (verdict) {
        case ValueVerdict::stands: return 0;
        case ValueVerdict::out_of_range: return OUT_OF_RANGE;
        case ValueVerdict::not_in_list: return NOT_IN_LIST;
        case ValueVerdict::no_relay_form: return NO_RELAY_FORM;
    }
    return 0;
}

bool verdict_shows_range(ValueVerdict verdict) {
    return verdict == ValueVerdict::out_of_range || verdict == ValueVerdict::no_relay_form;
}

ValueVerdict rule_refusal(const ItemDescriptor& item) {
    return (item.kind & FROM_LIST) ? ValueVerdict::not_in_list : ValueVerdict::out_of_range;
}

std::string rule_range_text(const ItemDescriptor& item, const void* rule) {
    if (!rule || (item.kind & FROM_LIST)) return {};
    char buf[96];
    switch (item.kind & KIND_MASK) {
        case KIND_REAL: {
            const RealRule& r = *static_cast<const RealRule*>(rule);
            char special[32] = "";
            if (item.kind & SPECIAL_ALLOWED) std::snprintf(special, sizeof special, "%.2f , ", double(r.special));
            // A small nonzero minimum gets a third decimal so that rounding does not distort it:
            // 0.125 to 2.5 reads "0.125 / 2.50", while a minimum of 0 stays "0.00".
            const char* format = r.min != 0 && r.min < 0.15f ? "%s%.3f / %.2f" : "%s%.2f / %.2f";
            std::snprintf(buf, sizeof buf, format, special, double(r.min), double(r.max));
            return buf;
        }
        case KIND_LONG: return integer_range(*static_cast<const LongRule*>(rule), item.kind);
        case KIND_WORD: return integer_range(*static_cast<const WordRule*>(rule), item.kind);
        case KIND_BYTE: return integer_range(*static_cast<const ByteRule*>(rule), item.kind);
        case KIND_TEXT: {
            const TextRule& r = *static_cast<const TextRule*>(rule);
            if (r.min_char == 0 && r.max_char == 255) return {};
            std::snprintf(buf, sizeof buf, "%c / %c", r.min_char, r.max_char);
            return buf;
        }
        default: return {};
    }
}

ValueVerdict settle_number_value(const GroupRecord* group, const ItemDescriptor& item, const void* rule, bool* moved) {
    if (moved) *moved = false;
    if (!check_number(item, rule)) return rule_refusal(item);
    // Without a group, or for an item that is not converted, the rule's word is final and the
    // value stays as typed.
    if (!group || !converted_both_ways(*group, item)) return ValueVerdict::stands;
    double typed = number_value(item);
    std::optional<double> held = relay_value(item, typed);
    if (!held) return ValueVerdict::no_relay_form;
    if (*held == typed) return ValueVerdict::stands;
    // The old bytes are taken before set_number_value() overwrites them, since the converted value
    // may yet be refused: a number typed just inside a limit can come back just outside it.
    std::vector<uint8_t> before(static_cast<const uint8_t*>(item.value),
                                static_cast<const uint8_t*>(item.value) + value_size(item));
    if (!set_number_value(item, *held)) return ValueVerdict::no_relay_form;
    // The relay's value must itself stand by the rule.
    if (!check_number(item, rule)) {
        std::memcpy(item.value, before.data(), before.size());
        return rule_refusal(item);
    }
    if (moved) *moved = true;
    return ValueVerdict::stands;
}

ValueVerdict check_byte_value(const ItemDescriptor& item, const void* rule, unsigned value) {
    uint8_t b = uint8_t(value);
    // The width test comes first because the narrowed byte would mislead the rule: 300 becomes 44,
    // which could pass.
    if (value > 255 || !check<ByteRule>(rule, &b, item.kind)) return rule_refusal(item);
    return ValueVerdict::stands;
}

ValueVerdict check_text_value(const ItemDescriptor& item, const void* rule) {
    return check<TextRule>(rule, item.value, item.kind) ? ValueVerdict::stands : rule_refusal(item);
}
