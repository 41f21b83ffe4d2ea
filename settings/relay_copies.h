#pragma once
// What the relay was last known to hold: for each settings group, a copy of its storage block
// taken when a read from the relay or a write to it succeeded. The screens compare the group's
// own storage (what the user sees and will send) with it, value by value, to mark what is not
// yet on the relay. A group never read or written in this run has no copy.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "catalogue/records.h"  // storage_block, item_bytes, item_bytes_in

// Whether two copies of the group's block hold different values of the item; false when either
// does not hold it.
bool item_values_differ(const GroupRecord& group, const ItemDescriptor& item, std::span<const uint8_t> a,
                        std::span<const uint8_t> b);
// The number of present items (presence not 0) whose values differ between two copies.
int differing_items(const GroupRecord& group, std::span<const uint8_t> a, std::span<const uint8_t> b);

class RelayCopies {
public:
    // The relay now holds what the group's storage holds (after a successful read or write).
    void take(const GroupRecord& group);
    // The copy is `bytes` (the group's size; shorter is padded with zeros): what the relay was
    // read to hold when that is not the storage itself (a read-back into a scratch block).
    void take(const GroupRecord& group, std::span<const uint8_t> bytes);
    // The copy is `bytes`, what the group held before a file was loaded into it, when nothing of
    // the relay is known (offline, or a group never read): what the file changed is marked, and
    // the copy says it is not the relay's (from_relay false) until a read or write takes one.
    void take_before_load(const GroupRecord& group, std::span<const uint8_t> bytes);
    // What the relay holds of the group is no longer known.
    void forget(const GroupRecord& group);
    // Every copy is dropped (a new relay, a new run).
    void clear() {
        copies_.clear();
        not_from_relay_.clear();
    }

    // Whether the group has a copy.
    bool known(const GroupRecord& group) const;
    // Whether the group's copy is what a read or a write found on the relay in this run.
    bool from_relay(const GroupRecord& group) const { return known(group) && !not_from_relay_.count(&group); }
    // The copy of the group's block, or empty when none.
    std::span<const uint8_t> copy(const GroupRecord& group) const;
    // Whether the item's value differs from the copy; false when the group has no copy or the
    // item is not present (presence 0).
    bool differs(const GroupRecord& group, const ItemDescriptor& item) const;
    // The number of present items of the group whose value differs from the copy.
    int differing_items(const GroupRecord& group) const;

private:
    std::map<const GroupRecord*, std::vector<uint8_t>> copies_;
    std::set<const GroupRecord*> not_from_relay_;  // copies taken by take_before_load
};
