/*
 * Builds a device catalogue whose group table copies the family's groups and adds one more, backed
 * by a static byte buffer. The table is made on first use and kept until the process ends, so the
 * raw pointers handed to install_catalogue stay valid. The item descriptors, the group record and
 * the storage accessor share that one buffer, which each install zeroes.
 */
#include "support/curve_catalogue.h"

#include "message_names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace testing_support {
namespace {

constexpr uint16_t CURVE_ITEM_SLOTS = 24;
// 16 + 1024 + 2 = 1042 bytes: the two items, then at offset 1040 the word that the unused slots
// point to.
constexpr size_t CURVE_STORAGE_BYTES = CURVE_TEXT_BYTES + CURVE_TABLE_BYTES + 2;

uint8_t curve_storage[CURVE_STORAGE_BYTES];

ItemDescriptor curve_item(uint16_t kind, uint16_t presence, uint16_t count, uint16_t wire, size_t at) {
    ItemDescriptor d{};
    d.kind = kind;
    d.presence = presence;
    d.count = count;
    d.wire_size = wire;
    d.value = curve_storage + at;
    d.label = device_msg::CURVE_TITLE;
    d.form_position = -1;
    return d;
}

std::vector<ItemDescriptor> make_curve_items() {
    std::vector<ItemDescriptor> items;
    items.push_back(curve_item(KIND_TEXT, 1, CURVE_TEXT_BYTES, CURVE_TEXT_BYTES, 0));
    items.push_back(curve_item(KIND_TEXT, 1, CURVE_TABLE_BYTES, CURVE_TABLE_BYTES, CURVE_TEXT_BYTES));
    // The unused slots share one dummy word.
    while (items.size() < CURVE_ITEM_SLOTS)
        items.push_back(curve_item(KIND_WORD, 0, 1, 2, CURVE_TEXT_BYTES + CURVE_TABLE_BYTES));
    return items;
}

// Static because the group record keeps the bare pointer from data(), which must outlive the call.
const std::vector<ItemDescriptor>& curve_items() {
    static const std::vector<ItemDescriptor> items = make_curve_items();
    return items;
}

// Adds 2 to `length` rather than setting it, so what the caller has already counted stays in;
// `position` needs room for two bytes.
int reset_payload(const uint8_t*, uint8_t* position, uint16_t* length) {
    std::memcpy(position, RESET_PAYLOAD, sizeof RESET_PAYLOAD);
    *length += sizeof RESET_PAYLOAD;
    return 1;
}

struct Tables {
    std::vector<GroupRecord> groups;
    InfoRecord info[1] = {};
    CommandRecord commands[4] = {
        {'*', device_msg::RESET_TITLE, COMMAND_RESET, 0, 0, 1, reset_payload, 0, nullptr},
        {'*', device_msg::SYNC_TITLE, COMMAND_SYNC, BROADCAST, 0, 0, nullptr, sizeof SYNC_PAYLOAD, SYNC_PAYLOAD},
        {'*', device_msg::TEST_TRIP_TITLE, COMMAND_TEST_TRIP, 0, 1, 0, nullptr, sizeof TEST_TRIP_PAYLOAD,
         TEST_TRIP_PAYLOAD},
        {},
    };
};

// The copying loop stops before the family's record with code 0; taking that one along would put
// an end marker ahead of the curve group.
Tables& tables() {
    static Tables t = [] {
        Tables made;
        // The family's own groups first, as the family's table holds them.
        for (const GroupRecord* g = kvx_catalogue().groups; g->code != 0; ++g) made.groups.push_back(*g);
        GroupRecord curve{};
        curve.variant = '*';
        curve.title = device_msg::CURVE_TITLE;
        curve.code = CURVE_GROUP_CODE;
        curve.convert_on_write = 1;
        curve.convert_on_read = 1;
        curve.confirm = 1;
        // Item 0 is the highest bit: 0xC0 is 1100 0000, so the 22 filler slots stay out.
        curve.mask[0] = 0xC0;  // items 0 and 1
        curve.item_count = CURVE_ITEM_SLOTS;
        curve.items = curve_items().data();
        curve.size = uint16_t(CURVE_STORAGE_BYTES);
        curve.storage = curve_storage;
        curve.first_chunk = CURVE_FIRST_CHUNK;
        curve.max_chunk = CURVE_MAX_CHUNK;
        made.groups.push_back(curve);
        made.groups.push_back(GroupRecord{});  // the end marker
        return made;
    }();
    return t;
}

}  // namespace

// Only the storage is reset: a change made through curve_group_record() outlasts a new install,
// because the table is built once.
CatalogueView install_curve_catalogue() {
    CatalogueView before = catalogue();
    std::memset(curve_storage, 0, sizeof curve_storage);
    Tables& t = tables();
    install_catalogue({t.groups.data(), t.info, t.commands});
    return before;
}

GroupRecord& curve_group_record() {
    for (GroupRecord& g : tables().groups)
        if (g.code == CURVE_GROUP_CODE) return g;
    return tables().groups.front();
}

uint8_t* curve_group_storage() { return curve_storage; }

CurveFileContent standard_inverse_curve() {
    CurveFileContent content;
    content.number = 5;
    content.formula = true;
    content.exponent = 0.02;
    content.constant = 0.14;
    std::string error;
    EXPECT_TRUE(formula_points(0.02, 0.14, 2, 20, 20, content.points, error)) << error;
    return content;
}

// The letters K, B, S and X must stay equal to CURVE_GROUP_CODE and the three COMMAND_ constants.
std::string curve_model_source() {
    return "KVX1*0*A G A 0 *\n"
           "KVX1*0*A P A 0 *\n"
           "KVX1*0*A K C 0 *\n"
           "KVX1*0*A R D 0 *\n"
           "KVX1*0*A D D 0 *\n"
           "KVX1*0*A B O 0 *\n"
           "KVX1*0*A S O 0 *\n"
           "KVX1*0*A X O 0 *\n";
}

}  // namespace testing_support
