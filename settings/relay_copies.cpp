/*
 * Keeps an image of a group's storage block as last known on the relay and compares it, item by
 * item, with the live storage. Copies are keyed by the address of the GroupRecord, so the same
 * record object must be passed to take, compare and forget. A group without a copy yields an empty
 * span, which counts as no difference.
 */
#include "settings/relay_copies.h"

#include <algorithm>
#include <cstring>

bool item_values_differ(const GroupRecord& group, const ItemDescriptor& item, std::span<const uint8_t> a,
                        std::span<const uint8_t> b) {
    std::span<const uint8_t> x = item_bytes_in(group, item, a), y = item_bytes_in(group, item, b);
    if (x.empty() || y.empty()) return false;
    return std::memcmp(x.data(), y.data(), x.size()) != 0;
}

int differing_items(const GroupRecord& group, std::span<const uint8_t> a, std::span<const uint8_t> b) {
    int n = 0;
    for (size_t i = 0; i < group.item_count; ++i)
        if (group.items[i].presence != 0 && item_values_differ(group, group.items[i], a, b)) ++n;
    return n;
}

void RelayCopies::take(const GroupRecord& group) { take(group, storage_block(group)); }

void RelayCopies::take(const GroupRecord& group, std::span<const uint8_t> bytes) {
    std::vector<uint8_t>& copy = copies_[&group];
    // Zero-filled to the group's full size first, so 10 bytes given for a 16-byte group leave
    // bytes 10 to 15 zero.
    copy.assign(group.size, 0);
    std::memcpy(copy.data(), bytes.data(), std::min(bytes.size(), copy.size()));
    not_from_relay_.erase(&group);
}

void RelayCopies::take_before_load(const GroupRecord& group, std::span<const uint8_t> bytes) {
    // take() erases the not-from-relay mark, so it has to run before the insert; in the other
    // order the copy would pass as the relay's own.
    take(group, bytes);
    not_from_relay_.insert(&group);
}

void RelayCopies::forget(const GroupRecord& group) {
    copies_.erase(&group);
    not_from_relay_.erase(&group);
}

bool RelayCopies::known(const GroupRecord& group) const { return copies_.count(&group) != 0; }

std::span<const uint8_t> RelayCopies::copy(const GroupRecord& group) const {
    auto found = copies_.find(&group);
    if (found == copies_.end()) return {};
    return found->second;
}

bool RelayCopies::differs(const GroupRecord& group, const ItemDescriptor& item) const {
    return item.presence != 0 && item_values_differ(group, item, copy(group), storage_block(group));
}

int RelayCopies::differing_items(const GroupRecord& group) const {
    return ::differing_items(group, copy(group), storage_block(group));
}
