/*
 * Keeps one origin per settings group and a known flag per item. The setters create a group's
 * entry on first use and size its flags to the item count; the queries only look up, so an absent
 * entry reads as unknown. Entries are keyed by the record's address, so a copied record is another
 * group.
 */
#include "catalogue/value_origins.h"

#include "message_names.h"

// Message numbers must follow the enum's order: written gives ORIGIN_UNKNOWN + 2.
int value_origin_message(ValueOrigin origin) { return msg::ORIGIN_UNKNOWN + int(origin); }

void ValueOrigins::set(const GroupRecord& group, ValueOrigin origin) {
    Entry& e = groups_[&group];
    e.origin = origin;
    e.known.assign(group.item_count, origin != ValueOrigin::unknown);
}

void ValueOrigins::set_except(const GroupRecord& group, ValueOrigin origin, const std::vector<size_t>& left_out) {
    Entry& e = groups_[&group];
    // Copied before assign overwrites the flags: 1,0,0 with item 1 left out of a relay read
    // becomes 1,0,1.
    std::vector<bool> before = e.known;
    before.resize(group.item_count, false);
    e.origin = origin;
    e.known.assign(group.item_count, origin != ValueOrigin::unknown);
    for (size_t i : left_out)
        if (i < e.known.size()) e.known[i] = before[i];
}

void ValueOrigins::forget_items(const GroupRecord& group, const std::vector<size_t>& items) {
    Entry& e = groups_[&group];
    e.known.resize(group.item_count, false);
    for (size_t i : items)
        if (i < e.known.size()) e.known[i] = false;
}

void ValueOrigins::set_known(const GroupRecord& group, const std::vector<size_t>& items) {
    Entry& e = groups_[&group];
    // On a group never set, items become known while the origin stays unknown.
    e.known.resize(group.item_count, false);
    for (size_t i : items)
        if (i < e.known.size()) e.known[i] = true;
}

ValueOrigin ValueOrigins::origin(const GroupRecord& group) const {
    auto found = groups_.find(&group);
    return found == groups_.end() ? ValueOrigin::unknown : found->second.origin;
}

bool ValueOrigins::known(const GroupRecord& group, size_t item) const {
    auto found = groups_.find(&group);
    return found != groups_.end() && item < found->second.known.size() && found->second.known[item];
}

std::vector<size_t> ValueOrigins::unknown_items(const GroupRecord& group) const {
    std::vector<size_t> out;
    for (size_t i = 0; i < group.item_count; ++i)
        if (group.items[i].presence != 0 && !known(group, i)) out.push_back(i);
    return out;
}
