// The copy of what the relay holds: item spans laid out by the group, marks by value.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "catalogue/records.h"
#include "settings/relay_copies.h"

namespace {

GroupRecord& group_p() { return *find_group('P'); }

struct StorageGuard {
    uint8_t saved[sizeof group_p_storage];
    StorageGuard() { std::memcpy(saved, group_p_storage, sizeof saved); }
    ~StorageGuard() { std::memcpy(group_p_storage, saved, sizeof saved); }
};

TEST(RelayCopies, ItemSpansRunToTheNextValueOfTheGroup) {
    GroupRecord& p = group_p();
    EXPECT_EQ(item_bytes(p, p.items[0]).size(), 4u);   // a real
    EXPECT_EQ(item_bytes(p, p.items[1]).size(), 2u);   // a word
    EXPECT_EQ(item_bytes(p, p.items[16]).size(), 2u);  // the last item runs to the unused slots' value
    ItemDescriptor outside = p.items[0];
    outside.value = group_g_storage;
    EXPECT_TRUE(item_bytes(p, outside).empty());
}

TEST(RelayCopies, MarksFollowTheCopyValueByValue) {
    StorageGuard guard;
    GroupRecord& p = group_p();
    RelayCopies copies;
    EXPECT_FALSE(copies.known(p));
    EXPECT_EQ(copies.differing_items(p), 0);  // nothing known: nothing to mark

    copies.take(p);
    EXPECT_TRUE(copies.known(p));
    EXPECT_EQ(copies.differing_items(p), 0);

    float changed = 20.5f;
    std::memcpy(group_p_storage + 0, &changed, sizeof changed);
    group_p_storage[20] ^= 0x01;  // item 7
    EXPECT_TRUE(copies.differs(p, p.items[0]));
    EXPECT_FALSE(copies.differs(p, p.items[1]));
    EXPECT_TRUE(copies.differs(p, p.items[7]));
    EXPECT_EQ(copies.differing_items(p), 2);

    // A read-back into a scratch block becomes the copy.
    copies.take(p, std::span<const uint8_t>(group_p_storage, sizeof group_p_storage));
    EXPECT_EQ(copies.differing_items(p), 0);
    copies.forget(p);
    EXPECT_FALSE(copies.known(p));
    EXPECT_TRUE(copies.copy(p).empty());
}

TEST(RelayCopies, ACopyTakenBeforeALoadMarksWhatTheFileChangedButIsNotTheRelays) {
    StorageGuard guard;
    GroupRecord& p = group_p();
    RelayCopies copies;
    std::vector<uint8_t> before(group_p_storage, group_p_storage + sizeof group_p_storage);
    float loaded = 30.0f;
    std::memcpy(group_p_storage, &loaded, sizeof loaded);
    copies.take_before_load(p, before);
    EXPECT_TRUE(copies.known(p));
    EXPECT_FALSE(copies.from_relay(p));
    EXPECT_EQ(copies.differing_items(p), 1);
    // A read or a write makes it the relay's again; forgetting drops both.
    copies.take(p);
    EXPECT_TRUE(copies.from_relay(p));
    copies.take_before_load(p, before);
    copies.forget(p);
    copies.take(p, before);
    EXPECT_TRUE(copies.from_relay(p));
}

}  // namespace
