// The catalogue of the KVX family: groups "D" (identification and status), "R" (measurements),
// "G" and "P" (settings), their option tables, and the access-code command. The family has no
// information record kinds and no menu commands.
#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "catalogue/value_rules.h"

// Aligned to 4 because the blocks hold floats; the offsets given to reals below are multiples of 4
// to match.
alignas(4) uint8_t group_d_storage[80];
alignas(4) uint8_t group_r_storage[58];
alignas(4) uint8_t group_g_storage[48];
alignas(4) uint8_t group_p_storage[54];

namespace {

// The zero label is what marks the entry unused; alarm_state rejects it on that before looking at
// the text.
constexpr OptionEntry NONE = {160, 160, 0};

// The array is wrapped in a struct because a function cannot return a bare array, and the tables
// are built by constexpr functions.
struct Options16 {
    OptionEntry e[16];
};

// Entries read set text, clear text, label. Entry 3 is left unused between the third and fourth
// pickups, so texts 164 and 165 sit at entries 4 and 5.
constexpr Options16 make_d1() {
    Options16 t{};
    for (auto& e : t.e) e = NONE;
    t.e[0] = {161, 261, 61};
    t.e[1] = {162, 262, 62};
    t.e[2] = {163, 263, 63};
    t.e[4] = {164, 264, 64};
    t.e[5] = {165, 265, 65};
    return t;
}
constexpr Options16 make_d2() {
    Options16 t{};
    for (auto& e : t.e) e = NONE;
    // Entry 0 gets 371, 271 and 71, entry 8 gets 379, 279 and 79; 9 to 15 stay unused. The set
    // texts must stay in the list of alarm_state to show as trips.
    for (uint16_t k = 0; k <= 8; ++k) t.e[k] = {uint16_t(371 + k), uint16_t(271 + k), uint16_t(71 + k)};
    return t;
}
constexpr Options16 make_d10() {
    Options16 t{};
    for (auto& e : t.e) e = NONE;
    // Set text 108 is not among the alarm texts, so this state is shown as a plain one.
    t.e[0] = {108, 109, 107};
    return t;
}
constexpr Options16 make_d11() {
    Options16 t{};
    for (auto& e : t.e) e = NONE;
    t.e[1] = {171, 170, 111};
    t.e[2] = {173, 172, 112};
    t.e[3] = {175, 174, 113};
    return t;
}

// D8 is entries 0 to 15, D9 entries 15 to 30: the last entry of D8 is the first of D9.
struct OptionsD8D9 {
    // 31 entries, not 32, because the two views of 16 overlap by one.
    OptionEntry e[31];
};
constexpr OptionsD8D9 make_d8_d9() {
    OptionsD8D9 t{};
    for (auto& e : t.e) e = NONE;
    t.e[0] = {102, 103, 101};
    // Seen from both views, so a change here alters the last entry of D8 and the first of D9
    // together.
    t.e[15] = {105, 106, 104};
    return t;
}

struct Options8 {
    OptionEntry e[8];
};
// Entry order must follow FREQUENCY_TABLE, since the item stores an index that the frequency
// converters look up there: entry 0 is 50 Hz, entry 1 is 60 Hz.
constexpr Options8 make_g0() {
    Options8 t{};
    for (auto& e : t.e) e = NONE;
    t.e[0] = {160, 160, 31};
    t.e[1] = {160, 160, 32};
    return t;
}
constexpr Options8 make_p5() {
    Options8 t{};
    for (auto& e : t.e) e = NONE;
    t.e[6] = {160, 160, 401};
    t.e[7] = {160, 160, 400};
    return t;
}
constexpr Options8 make_p15() {
    Options8 t{};
    for (auto& e : t.e) e = NONE;
    // Labels run downwards as the entry number rises: entry 1 gets 416 and entry 7 gets 410. Entry
    // 0 stays unused.
    for (uint16_t k = 1; k <= 7; ++k) t.e[k] = {160, 160, uint16_t(417 - k)};
    return t;
}

// The descriptors below keep pointers into these tables, so they need static storage and must be
// defined first.
constexpr Options16 D1 = make_d1();
constexpr Options16 D2 = make_d2();
constexpr OptionsD8D9 D8_D9 = make_d8_d9();
constexpr Options16 D10 = make_d10();
constexpr Options16 D11 = make_d11();
constexpr Options8 G0 = make_g0();
constexpr Options8 P5 = make_p5();
constexpr Options8 P15 = make_p15();

constexpr uint8_t* d_at(int offset) { return group_d_storage + offset; }
constexpr uint8_t* r_at(int offset) { return group_r_storage + offset; }
constexpr uint8_t* g_at(int offset) { return group_g_storage + offset; }
constexpr uint8_t* p_at(int offset) { return group_p_storage + offset; }

// One descriptor; form_position is the item's index, single rule.
constexpr ItemDescriptor item(int index, uint16_t kind, uint16_t presence, uint16_t count, uint16_t wire_size,
                              void* value, const void* rule, ItemConverter to_wire, ItemConverter from_wire,
                              uint16_t label) {
    return {kind, presence, count, wire_size, value, rule, to_wire, from_wire, label, int16_t(index), 0, 0};
}

// Unused slots: never in a mask, all sharing one dummy value after the group's items.
struct Items {
    ItemDescriptor e[24];
};
// `first` must equal the number of real items: a lower value overwrites some of them, a higher one
// leaves zeroed slots with no value pointer. Presence 0 marks the filled slots unused.
constexpr Items with_unused(Items t, int first, uint16_t kind, uint16_t wire_size, void* dummy) {
    for (int i = first; i < 24; ++i) t.e[i] = item(i, kind, 0, 1, wire_size, dummy, nullptr, nullptr, nullptr, 160);
    return t;
}

constexpr Items group_d_items =
    with_unused({{
                    item(0, KIND_TEXT, 1, 24, 24, d_at(0), nullptr, nullptr, nullptr, 29),
                    item(1, KIND_STATUS_BITS, 3, 2, 2, d_at(24), D1.e, nullptr, nullptr, 60),
                    item(2, KIND_STATUS_BITS, 3, 2, 2, d_at(26), D2.e, nullptr, nullptr, 70),
                    item(3, KIND_REAL, 3, 1, 2, d_at(28), &measurement_rule, nullptr, measure_from_wire<0>, 91),
                    item(4, KIND_REAL, 3, 1, 2, d_at(32), &measurement_rule, nullptr, measure_from_wire<1>, 92),
                    item(5, KIND_REAL, 3, 1, 2, d_at(36), &measurement_rule, nullptr, measure_from_wire<2>, 93),
                    item(6, KIND_REAL, 3, 1, 2, d_at(40), &measurement_rule, nullptr, measure_from_wire<3>, 94),
                    item(7, KIND_REAL, 3, 1, 2, d_at(44), &measurement_rule, nullptr, measure_from_wire<4>, 95),
                    item(8, KIND_STATUS_BITS, 3, 2, 2, d_at(48), D8_D9.e, nullptr, nullptr, 100),
                    item(9, KIND_STATUS_BITS, 3, 2, 2, d_at(50), D8_D9.e + 15, nullptr, nullptr, 100),
                    item(10, KIND_STATUS_BITS, 3, 2, 2, d_at(52), D10.e, nullptr, nullptr, 100),
                    item(11, KIND_STATUS_BITS, 3, 2, 2, d_at(54), D11.e, nullptr, nullptr, 110),
                }},
                12, KIND_STATUS_BITS, 1, d_at(56));

constexpr Items group_r_items =
    with_unused({{
                    item(0, KIND_REAL, 3, 1, 2, r_at(0), &measurement_rule, nullptr, measure_from_wire<0>, 121),
                    item(1, KIND_REAL, 3, 1, 2, r_at(4), &measurement_rule, nullptr, measure_from_wire<1>, 122),
                    item(2, KIND_REAL, 3, 1, 2, r_at(8), &measurement_rule, nullptr, measure_from_wire<2>, 123),
                    item(3, KIND_REAL, 3, 1, 2, r_at(12), &measurement_rule, nullptr, measure_from_wire<3>, 124),
                    item(4, KIND_REAL, 3, 1, 2, r_at(16), &measurement_rule, nullptr, measure_from_wire<4>, 125),
                }},
                5, KIND_STATUS_BITS, 1, r_at(20));

constexpr Items group_g_items =
    with_unused({{
                    item(0, KIND_OPTION, 3, 1, 2, g_at(0), G0.e, frequency_to_wire, frequency_from_wire, 30),
                }},
                1, KIND_WORD, 2, g_at(2));

constexpr Items group_p_items =
    with_unused({{
                    item(0, KIND_REAL, 3, 1, 2, p_at(0), &rule_p0, half_steps_to_wire, tenths_from_wire, 40),
                    item(1, KIND_WORD, 3, 1, 2, p_at(4), &rule_p1, nullptr, nullptr, 41),
                    item(2, KIND_WORD, 3, 1, 2, p_at(6), &rule_p2, nullptr, nullptr, 42),
                    item(3, KIND_REAL, 3, 1, 2, p_at(8), &rule_p3, tenths_to_wire, tenths_from_wire, 43),
                    item(4, KIND_REAL, 3, 1, 2, p_at(12), &rule_p4, tenths_to_wire, tenths_from_wire, 44),
                    item(5, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(16), P5.e, bit_to_index_word, index_to_bit_word, 45),
                    item(6, KIND_WORD, 3, 1, 2, p_at(18), &rule_p6, nullptr, nullptr, 46),
                    item(7, KIND_WORD, 3, 1, 2, p_at(20), &rule_p7, nullptr, nullptr, 47),
                    item(8, KIND_WORD, 3, 1, 2, p_at(22), &rule_p8, nullptr, nullptr, 48),
                    item(9, KIND_WORD, 3, 1, 2, p_at(24), &rule_p9, nullptr, nullptr, 49),
                    item(10, KIND_WORD, 3, 1, 2, p_at(26), &rule_p10, nullptr, nullptr, 50),
                    item(11, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(28), P5.e, bit_to_index_word, index_to_bit_word, 51),
                    item(12, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(30), P5.e, bit_to_index_word, index_to_bit_word, 52),
                    item(13, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(32), P5.e, bit_to_index_word, index_to_bit_word, 53),
                    item(14, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(34), P5.e, bit_to_index_word, index_to_bit_word, 54),
                    item(15, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(36), P15.e, bit_to_index_word, index_to_bit_word, 55),
                    item(16, KIND_ONE_OF_EIGHT, 3, 1, 2, p_at(38), P15.e, bit_to_index_word, index_to_bit_word, 56),
                }},
                17, KIND_WORD, 2, p_at(40));

// Not const, since code and state change during the run. Each mask sets one bit per real item from
// the top: 0xFF, 0xF0 covers the 12 items of D, and 0xFF, 0xFF, 0x80 the 17 of P. A new item needs
// its mask bit, its storage offset and the start of the unused slots changed together. The empty
// last record ends the searches.
GroupRecord kvx_groups[] = {
    {'*', 24, 'D', 1, 0, 1, 1, 1, {0xFF, 0xF0, 0x00}, 24, group_d_items.e, 80, group_d_storage, 80, 80},
    {'*', 26, 'R', 1, 0, 1, 1, 1, {0xF8, 0x00, 0x00}, 24, group_r_items.e, 58, group_r_storage, 58, 58},
    {'*', 20, 'G', 0, 'A', 1, 1, 1, {0x80, 0x00, 0x00}, 24, group_g_items.e, 48, group_g_storage, 48, 48},
    {'*', 22, 'P', 0, 'A', 1, 1, 1, {0xFF, 0xFF, 0x80}, 24, group_p_items.e, 54, group_p_storage, 54, 54},
    {},
};

// A lone end marker makes each table empty, so lookups return nullptr.
InfoRecord kvx_info[] = {{}};
CommandRecord kvx_commands[] = {{}};

}  // namespace

// These give other files access to the tables above, which are private to this one. The extern
// declarations in records.h give the const pointers external linkage.
const OptionEntry* const options_d1 = D1.e;
const OptionEntry* const options_d2 = D2.e;
const OptionEntry* const options_d8 = D8_D9.e;
const OptionEntry* const options_d9 = D8_D9.e + 15;
const OptionEntry* const options_d10 = D10.e;
const OptionEntry* const options_d11 = D11.e;
const OptionEntry* const options_g0 = G0.e;
const OptionEntry* const options_p5 = P5.e;
const OptionEntry* const options_p15 = P15.e;

// Kept out of kvx_commands, so find_command does not return it from the KVX tables. The payload
// starts null, which the builder accepts, and the length of 4 must match what the builder writes.
CommandRecord access_code_command = {'*', 128, 'Z', BROADCAST, 0, 1, access_code_payload, 4, nullptr};

CatalogueView kvx_catalogue() { return {kvx_groups, kvx_info, kvx_commands}; }
