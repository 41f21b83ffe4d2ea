/*
 * Decides whether a value typed for an item is acceptable. The number validators all go through
 * one template, which differs only in the value and rule types, while text has its own character
 * check. Each typed rule at the end names the validator of its own type, and that match must be
 * kept, because the rule arrives as a void pointer and is cast without a check.
 */
#include "catalogue/value_rules.h"

#include <cstring>

namespace {

// The three steps shared by the number rules: list, special, limits.
template <typename Value, typename Rule>
int validate_number(const void* value, uint16_t kind, const void* rule_ptr) {
    const Rule& rule = *static_cast<const Rule*>(rule_ptr);
    Value v;
    std::memcpy(&v, value, sizeof v);
    // The list decides alone here: neither the limits nor the special value is looked at, and an
    // empty list refuses everything.
    if (kind & FROM_LIST) {
        for (int i = 0; i < rule.list_count; ++i)
            if (v == rule.list[i]) return 1;
        return 0;
    }
    if ((kind & SPECIAL_ALLOWED) && v == rule.special) return 1;
    // Both limits are included: rule_p1 takes 2 and 60 but refuses 1 and 61. A real that is not a
    // number fails the comparisons and gives 0.
    return rule.min <= v && v <= rule.max ? 1 : 0;
}

}  // namespace

int validate_real(const void* value, uint16_t kind, const void* rule) {
    return validate_number<float, RealRule>(value, kind, rule);
}
int validate_long(const void* value, uint16_t kind, const void* rule) {
    return validate_number<int32_t, LongRule>(value, kind, rule);
}
int validate_word(const void* value, uint16_t kind, const void* rule) {
    return validate_number<int16_t, WordRule>(value, kind, rule);
}
int validate_byte(const void* value, uint16_t kind, const void* rule) {
    return validate_number<uint8_t, ByteRule>(value, kind, rule);
}

int validate_text(const void* value, uint16_t kind, const void* rule_ptr) {
    const TextRule& rule = *static_cast<const TextRule*>(rule_ptr);
    const unsigned char* text = static_cast<const unsigned char*>(value);
    if (kind & FROM_LIST) {
        for (int i = 0; i < rule.list_count; ++i)
            if (text[0] == static_cast<unsigned char>(rule.list[i])) return 1;
        return 0;
    }
    for (int i = 0; i < rule.length; ++i)
        if (text[i] < rule.min_char || text[i] > rule.max_char) return 0;
    return 1;
}

const RealRule rule_p0 = {0, 2.0f, 90.0f, 15.0f, 0, nullptr, validate_real, 0};
const WordRule rule_p1 = {0, 2, 60, 10, 0, nullptr, validate_word, 0};
const WordRule rule_p2 = {0, 10, 500, 20, 0, nullptr, validate_word, 0};
const RealRule rule_p3 = {0, 0.1f, 99.0f, 0.1f, 0, nullptr, validate_real, 0};
const RealRule rule_p4 = {0, 0.1f, 99.0f, 10.0f, 0, nullptr, validate_real, 0};
const WordRule rule_p6 = {0, 10, 180, 40, 0, nullptr, validate_word, 0};
const WordRule rule_p7 = {0, 40, 245, 50, 0, nullptr, validate_word, 0};
const WordRule rule_p8 = {0, 10, 180, 30, 0, nullptr, validate_word, 0};
const WordRule rule_p9 = {0, 40, 245, 50, 0, nullptr, validate_word, 0};
const WordRule rule_p10 = {0, 10, 180, 30, 0, nullptr, validate_word, 0};
const RealRule measurement_rule = {0, 0.0f, 999.99f, 0.0f, 0, nullptr, nullptr, 0};
