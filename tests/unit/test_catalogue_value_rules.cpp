// The five validators and the rule table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "catalogue/value_rules.h"

namespace {

// Runs the five validators on hand-built rules, then compares the built-in rule objects with
// literal limits. A validator takes a pointer to the value, a kind that can carry FROM_LIST or
// SPECIAL_ALLOWED, and a rule; it answers 1 or 0. Without those flags the two limits decide, and
// both belong to the range.
TEST(CatalogueValueRules, LimitsInAndJustOut) {
    const RealRule real = {-1.0f, 2.0f, 90.0f, 15.0f, 0, nullptr, validate_real, 0};
    // nextafter gives the neighbouring float, so a check with a tolerance would fail here. -1 is
    // the rule's special value, refused because the kind carries no flag for it. NAN compares
    // false with both limits, so a check that only looked for "below" or "above" would accept it.
    struct {
        float v;
        int ok;
    } reals[] = {{2.0f, 1},  {90.0f, 1}, {std::nextafter(2.0f, 0.0f), 0}, {std::nextafter(90.0f, 100.0f), 0},
                 {-1.0f, 0}, {NAN, 0}};
    for (auto& c : reals) EXPECT_EQ(validate_real(&c.v, 1, &real), c.ok) << c.v;

    const WordRule word = {0, 10, 500, 20, 0, nullptr, validate_word, 0};
    struct {
        int16_t v;
        int ok;
    } words[] = {{10, 1}, {500, 1}, {9, 0}, {501, 0}, {-32768, 0}};
    for (auto& c : words) EXPECT_EQ(validate_word(&c.v, 3, &word), c.ok) << c.v;

    // The limits need more than 16 bits: 100001 cut to its low word would read as -31071, which
    // lies inside them and would pass.
    const LongRule longs = {0, -100000, 100000, 0, 0, nullptr, validate_long, 0};
    struct {
        int32_t v;
        int ok;
    } ls[] = {{-100000, 1}, {100000, 1}, {-100001, 0}, {100001, 0}};
    for (auto& c : ls) EXPECT_EQ(validate_long(&c.v, 2, &longs), c.ok) << c.v;

    // Bytes compare unsigned: 200 is above 100, not a negative number below it.
    const ByteRule bytes = {0, 5, 100, 5, 0, nullptr, validate_byte, 0};
    struct {
        uint8_t v;
        int ok;
    } bs[] = {{5, 1}, {100, 1}, {4, 0}, {101, 0}, {200, 0}};
    for (auto& c : bs) EXPECT_EQ(validate_byte(&c.v, 12, &bytes), c.ok) << int(c.v);
}

TEST(CatalogueValueRules, SpecialAndList) {
    const int16_t list[] = {7, 700};
    // The special value 999 and both list entries lie outside 10 to 500, so an accepted case
    // cannot have passed by the limits.
    const WordRule rule = {999, 10, 500, 20, 2, list, validate_word, 0};
    struct {
        int16_t v;
        uint16_t kind;
        int ok;
    } cases[] = {
        {999, 3, 0},                                // special without the flag: out of limits
        {999, 3 | SPECIAL_ALLOWED, 1},              // special passes outside the limits
        {700, 3 | FROM_LIST, 1},                    // in the list, outside the limits
        {20, 3 | FROM_LIST, 0},                     // inside the limits, not in the list
        {999, 3 | FROM_LIST | SPECIAL_ALLOWED, 0},  // the list alone decides
        {7, 3 | FROM_LIST | SPECIAL_ALLOWED, 1},
    };
    for (auto& c : cases) EXPECT_EQ(validate_word(&c.v, c.kind, &rule), c.ok) << c.v << " kind " << c.kind;

    // A count of 0 or below leaves no entry to match, and the null list must not be read. 5 lies
    // within 0 to 10, so the two refusals come from FROM_LIST alone.
    const RealRule empty = {0, 0, 10, 0, 0, nullptr, validate_real, 0};
    const RealRule negative = {0, 0, 10, 0, -3, nullptr, validate_real, 0};
    float v = 5;
    EXPECT_EQ(validate_real(&v, 1 | FROM_LIST, &empty), 0);
    EXPECT_EQ(validate_real(&v, 1 | FROM_LIST, &negative), 0);
    EXPECT_EQ(validate_real(&v, 1, &empty), 1);
}

TEST(CatalogueValueRules, Text) {
    const TextRule digits = {3, '0', '9', '0', 0, nullptr, validate_text, 0};
    EXPECT_EQ(validate_text("123", 4, &digits), 1);
    EXPECT_EQ(validate_text("12a", 4, &digits), 0);
    EXPECT_EQ(validate_text("123abc", 4, &digits), 1);  // only `length` characters are checked
    const TextRule any = {8, 0, 255, ' ', 0, nullptr, validate_text, 0};
    const char high[] = "\x80\xff\x01 abc";
    EXPECT_EQ(validate_text(high, 4, &any), 1);  // codes 128 to 255 compare unsigned
    // As a signed char 0xC0 would be -64, below 'A'; unsigned it is 192, the upper limit itself.
    const TextRule upper = {4, 'A', 0xC0, 'A', 0, nullptr, validate_text, 0};
    EXPECT_EQ(validate_text("AB\xC0Z", 4, &upper), 1);
    EXPECT_EQ(validate_text("AB\xC1Z", 4, &upper), 0);
    const TextRule none = {0, 'A', 'A', 'A', 0, nullptr, validate_text, 0};
    EXPECT_EQ(validate_text("zzz", 4, &none), 1);
    // The list of a text rule is a row of characters: y passes though it is outside A to Z, and A
    // fails though it is inside.
    const TextRule list_rule = {1, 'A', 'Z', 'A', 2, "xy", validate_text, 0};
    EXPECT_EQ(validate_text("y", 4 | FROM_LIST, &list_rule), 1);
    EXPECT_EQ(validate_text("A", 4 | FROM_LIST, &list_rule), 0);
    const TextRule empty_list = {1, 'A', 'Z', 'A', 0, "", validate_text, 0};
    EXPECT_EQ(validate_text("A", 4 | FROM_LIST, &empty_list), 0);
}

TEST(CatalogueValueRules, RuleTable) {
    struct {
        const void* rule;
        bool real;
        // Doubles hold each float and 16-bit limit exactly, so the comparisons need no tolerance.
        // The rows write 0.1f because the double 0.1 differs from the stored float.
        double min, max, def;
    } table[] = {
        {&rule_p0, true, 2.0, 90.0, 15.0},
        {&rule_p3, true, 0.1f, 99.0, 0.1f},
        {&rule_p4, true, 0.1f, 99.0, 10.0},
        {&rule_p1, false, 2, 60, 10},
        {&rule_p2, false, 10, 500, 20},
        {&rule_p6, false, 10, 180, 40},
        {&rule_p7, false, 40, 245, 50},
        {&rule_p8, false, 10, 180, 30},
        {&rule_p9, false, 40, 245, 50},
        {&rule_p10, false, 10, 180, 30},
        {&measurement_rule, true, 0.0, 999.99f, 0.0},
    };
    for (auto& row : table) {
        if (row.real) {
            auto* r = static_cast<const RealRule*>(row.rule);
            EXPECT_EQ(double(r->min), row.min);
            EXPECT_EQ(double(r->max), row.max);
            EXPECT_EQ(double(r->default_value), row.def);
            EXPECT_EQ(r->special, 0.0f);
            EXPECT_EQ(r->list_count, 0);
            EXPECT_EQ(r->variant_key, 0);
            // The measurement rule has no validator, so code that calls through this pointer must
            // test it for null first.
            EXPECT_EQ(r->validator, r == &measurement_rule ? nullptr : &validate_real);
        } else {
            auto* r = static_cast<const WordRule*>(row.rule);
            EXPECT_EQ(r->min, row.min);
            EXPECT_EQ(r->max, row.max);
            EXPECT_EQ(r->default_value, row.def);
            EXPECT_EQ(r->list_count, 0);
            EXPECT_EQ(r->validator, &validate_word);
        }
    }
    // 0.1 is the nearest single-precision value: itself passes, the next one down does not.
    float tenth = 0.1f;
    EXPECT_EQ(validate_real(&tenth, 1, &rule_p3), 1);
    tenth = std::nextafter(0.1f, 0.0f);
    EXPECT_EQ(validate_real(&tenth, 1, &rule_p3), 0);
}

}  // namespace
