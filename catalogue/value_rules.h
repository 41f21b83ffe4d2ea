#pragma once
// Value rules: the limits, special value, list of allowed values and default of every item whose
// value is typed in, with the validator that checks a candidate value against them.
// (`default` is a keyword of the language, so the default field is `default_value`.)
#include <cstdint>

// Flags in an item's `kind` word.
constexpr uint16_t FROM_LIST = 0x40;        // the value must be one of the rule's list
constexpr uint16_t SPECIAL_ALLOWED = 0x80;  // the rule's special value passes outside the limits

// Checks the value at `value` (for text, its first character) against `rule`, with the item's
// whole kind word as flags. 1 acceptable, 0 not. No side effects.
using Validator = int (*)(const void* value, uint16_t kind, const void* rule);

struct RealRule {
    float special;
    float min;
    float max;
    float default_value;
    int16_t list_count;
    const float* list;
    Validator validator;  // none: a display-only item
    char variant_key;
};

struct LongRule {
    int32_t special;
    int32_t min;
    int32_t max;
    int32_t default_value;
    int16_t list_count;
    const int32_t* list;
    Validator validator;
    char variant_key;
};

struct WordRule {
    int16_t special;
    int16_t min;
    int16_t max;
    int16_t default_value;
    int16_t list_count;
    const int16_t* list;
    Validator validator;
    char variant_key;
};

struct ByteRule {
    uint8_t special;
    uint8_t min;
    uint8_t max;
    uint8_t default_value;
    int16_t list_count;
    const uint8_t* list;
    Validator validator;
    char variant_key;
};

struct TextRule {
    int16_t length;  // characters checked; 0 or less accepts anything
    uint8_t min_char;
    uint8_t max_char;
    uint16_t default_value;  // a character code
    int16_t list_count;
    const char* list;
    Validator validator;
    char variant_key;
};

int validate_real(const void* value, uint16_t kind, const void* rule);
int validate_long(const void* value, uint16_t kind, const void* rule);
int validate_word(const void* value, uint16_t kind, const void* rule);
int validate_byte(const void* value, uint16_t kind, const void* rule);
int validate_text(const void* value, uint16_t kind, const void* rule);

// The rule table of the KVX catalogue: the typed items of group "P", and the rule of the
// display-only measurement items of groups "D" and "R".
extern const RealRule rule_p0;
extern const WordRule rule_p1;
extern const WordRule rule_p2;
extern const RealRule rule_p3;
extern const RealRule rule_p4;
extern const WordRule rule_p6;
extern const WordRule rule_p7;
extern const WordRule rule_p8;
extern const WordRule rule_p9;
extern const WordRule rule_p10;
extern const RealRule measurement_rule;
