// The KVX catalogue tables, lookups and request prefixes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "catalogue/value_rules.h"

namespace {

struct GroupExpect {
    char code;
    uint16_t title, read_only, state, size;
    std::vector<uint8_t> mask;
    size_t full_payload;  // sum of wire sizes of the items in the mask
    uint8_t* storage;
};

TEST(CatalogueKvxTables, GroupsAsTabled) {
    const GroupExpect expect[] = {
        {'D', 24, 1, 0, 80, {0xFF, 0xF0, 0x00}, 46, group_d_storage},
        {'R', 26, 1, 0, 58, {0xF8, 0x00, 0x00}, 10, group_r_storage},
        {'G', 20, 0, 'A', 48, {0x80, 0x00, 0x00}, 2, group_g_storage},
        {'P', 22, 0, 'A', 54, {0xFF, 0xFF, 0x80}, 34, group_p_storage},
    };
    const GroupRecord* groups = kvx_catalogue().groups;
    for (size_t g = 0; g < 4; ++g) {
        const GroupRecord& r = groups[g];
        const GroupExpect& e = expect[g];
        SCOPED_TRACE(e.code);
        EXPECT_EQ(r.code, e.code);
        EXPECT_EQ(r.variant, '*');
        EXPECT_EQ(r.title, e.title);
        EXPECT_EQ(r.read_only, e.read_only);
        EXPECT_EQ(r.state, e.state);
        EXPECT_EQ(r.convert_on_write, 1);
        EXPECT_EQ(r.convert_on_read, 1);
        EXPECT_EQ(r.confirm, 1);
        EXPECT_EQ(r.item_count, 24);
        EXPECT_EQ(r.size, e.size);
        EXPECT_EQ(r.first_chunk, e.size);
        EXPECT_EQ(r.max_chunk, e.size);
        EXPECT_EQ(r.storage, e.storage);
        EXPECT_EQ(std::vector<uint8_t>(r.mask, r.mask + 3), e.mask);
        for (size_t i = 3; i < MASK_BYTES; ++i) EXPECT_EQ(r.mask[i], 0) << i;

        size_t payload = 0;
        for (size_t i = 0; i < r.item_count; ++i) {
            const ItemDescriptor& item = r.items[i];
            EXPECT_EQ(item.form_position, int16_t(i));
            EXPECT_EQ(item.variant_index, 0);
            // Only items in use are in the mask, and every value lies inside the storage block.
            EXPECT_EQ(mask_has(r.mask, i), item.presence != 0) << i;
            auto* value = static_cast<uint8_t*>(item.value);
            EXPECT_GE(value, r.storage);
            EXPECT_LE(value + item.wire_size, r.storage + r.size) << i;
            if (item.presence) payload += item.wire_size;
        }
        EXPECT_EQ(payload, e.full_payload);
    }
    EXPECT_EQ(groups[4].code, 0);
}

TEST(CatalogueKvxTables, ItemsOfTheGroups) {
    const GroupRecord& d = *find_group('D');
    EXPECT_EQ(d.items[0].kind, KIND_TEXT);
    EXPECT_EQ(d.items[0].count, 24);
    EXPECT_EQ(d.items[0].label, 29);
    EXPECT_EQ(d.items[7].value, group_d_storage + 44);
    EXPECT_EQ(d.items[7].from_wire, &measure_from_wire<4>);
    EXPECT_EQ(d.items[7].rule, &measurement_rule);
    EXPECT_EQ(d.items[11].label, 110);
    EXPECT_EQ(d.items[11].rule, options_d11);
    // Unused slots share one dummy byte.
    EXPECT_EQ(d.items[12].value, group_d_storage + 56);
    EXPECT_EQ(d.items[23].value, group_d_storage + 56);
    EXPECT_EQ(d.items[23].presence, 0);

    const GroupRecord& r = *find_group('R');
    EXPECT_EQ(r.items[3].from_wire, &measure_from_wire<3>);
    EXPECT_EQ(r.items[4].label, 125);

    const GroupRecord& g = *find_group('G');
    EXPECT_EQ(g.items[0].kind, KIND_OPTION);
    EXPECT_EQ(g.items[0].to_wire, &frequency_to_wire);
    EXPECT_EQ(g.items[0].from_wire, &frequency_from_wire);
    EXPECT_EQ(g.items[5].value, group_g_storage + 2);

    const GroupRecord& p = *find_group('P');
    EXPECT_EQ(p.items[0].to_wire, &half_steps_to_wire);
    EXPECT_EQ(p.items[0].from_wire, &tenths_from_wire);
    EXPECT_EQ(p.items[0].rule, &rule_p0);
    EXPECT_EQ(p.items[3].to_wire, &tenths_to_wire);
    EXPECT_EQ(p.items[10].rule, &rule_p10);
    EXPECT_EQ(p.items[10].value, group_p_storage + 26);
    EXPECT_EQ(p.items[14].rule, options_p5);
    EXPECT_EQ(p.items[16].rule, options_p15);
    EXPECT_EQ(p.items[16].to_wire, &bit_to_index_word);
    EXPECT_EQ(p.items[16].label, 56);
    EXPECT_EQ(p.items[17].value, group_p_storage + 40);
}

TEST(CatalogueKvxTables, OptionTables) {
    // Bit 7 of the second byte of "D" item 8 is entry 15 of D8, the very entry 0 of D9.
    const auto* d8 = static_cast<const OptionEntry*>(find_group('D')->items[8].rule);
    EXPECT_EQ(&d8[15], options_d9);
    EXPECT_EQ(d8[15].set_text, 105);
    EXPECT_EQ(d8[15].clear_text, 106);
    EXPECT_EQ(d8[15].label, 104);
    EXPECT_EQ(options_d1[5].label, 65);
    EXPECT_EQ(options_d1[3].label, 0);
    EXPECT_EQ(options_d1[3].set_text, 160);
    EXPECT_EQ(options_d2[8].set_text, 379);
    EXPECT_EQ(options_d2[8].clear_text, 279);
    EXPECT_EQ(options_d2[9].label, 0);
    EXPECT_EQ(options_d10[0].label, 107);
    EXPECT_EQ(options_d11[3].set_text, 175);
    EXPECT_EQ(options_g0[1].label, 32);
    EXPECT_EQ(options_p5[6].label, 401);
    EXPECT_EQ(options_p5[7].label, 400);
    EXPECT_EQ(options_p15[0].label, 0);
    EXPECT_EQ(options_p15[1].label, 416);
    EXPECT_EQ(options_p15[7].label, 410);
}

TEST(CatalogueKvxTables, LookupAndPrefix) {
    EXPECT_EQ(find_group('R'), &kvx_catalogue().groups[1]);
    EXPECT_EQ(find_group('X'), nullptr);
    EXPECT_EQ(find_group('R', 'B'), nullptr);
    EXPECT_EQ(find_info_record('E'), nullptr);
    EXPECT_EQ(find_command('Z'), nullptr);  // the access code is built in, not in the table

    uint8_t prefix[128];
    ASSERT_EQ(request_prefix(*find_group('R'), prefix), 4u);
    EXPECT_EQ(std::vector<uint8_t>(prefix, prefix + 4), (std::vector<uint8_t>{'R', 0xF8, 0, 0}));

    EXPECT_EQ(access_code_command.code, 'Z');
    EXPECT_EQ(access_code_command.addressing, BROADCAST);
    EXPECT_EQ(access_code_command.title, 128);
    EXPECT_EQ(access_code_command.payload_builder, &access_code_payload);
    EXPECT_EQ(access_code_command.payload_length, 4);
    EXPECT_EQ(DEVICE_FAMILY, 14);
}

TEST(CatalogueKvxTables, InstalledViewIsSearched) {
    GroupRecord groups[] = {
        {'A', 1, 'X', 0, 0, 0, 0, 0, {0x80}, 1, nullptr, 0, nullptr, 0, 0},
        {'*', 2, 'X', 0, 0, 0, 0, 0, {0x80}, 1, nullptr, 0, nullptr, 0, 0},
        {},
    };
    CatalogueView kvx = catalogue();
    install_catalogue({groups, nullptr, nullptr});
    EXPECT_EQ(find_group('X'), &groups[1]);  // first match on code and variant
    EXPECT_EQ(find_group('X', 'A'), &groups[0]);
    EXPECT_EQ(find_group('D'), nullptr);
    EXPECT_EQ(find_info_record('E'), nullptr);
    install_catalogue(kvx);
    EXPECT_NE(find_group('D'), nullptr);
}

}  // namespace
