#pragma once
// Where the values of each settings group came from: read from the relay, written to it and read
// back, loaded from a file, the model's offline defaults, or not known at all (a first read that
// failed or was stopped, or items a reply left out). A value not known is never shown as a value
// nor sent: the screens show it as unknown, and every write refuses a group that holds one.
#include <cstddef>
#include <map>
#include <vector>

#include "catalogue/records.h"

enum class ValueOrigin : uint8_t {
    unknown,   // never read, or its read failed or was stopped
    relay,     // read from the relay
    written,   // written to the relay and read back
    file,      // loaded from a settings file (or built from one)
    defaults,  // the model's offline defaults
};

// The program message that names the origin ("read from the relay", ...).
int value_origin_message(ValueOrigin origin);

class ValueOrigins {
public:
    // Every value of the group now comes from `origin` (unknown: none of them is known).
    void set(const GroupRecord& group, ValueOrigin origin);
    // A read or load that took the group's values but for the items of `left_out`: those keep
    // what was known of them (nothing, when they never were).
    void set_except(const GroupRecord& group, ValueOrigin origin, const std::vector<size_t>& left_out);
    // The items of `items` are no longer known (the rest of the group keeps its origin).
    void forget_items(const GroupRecord& group, const std::vector<size_t>& items);
    // The items of `items` are known now (typed in by the user); the group keeps its origin.
    void set_known(const GroupRecord& group, const std::vector<size_t>& items);
    // Nothing of any group is known (a new relay, a new run).
    void clear() { groups_.clear(); }

    // Where the group's values came from: the last origin set (unknown when never set).
    ValueOrigin origin(const GroupRecord& group) const;
    // Whether the item's value is known.
    bool known(const GroupRecord& group, size_t item) const;
    // The present items (presence not 0) of the group whose values are not known, in item order.
    std::vector<size_t> unknown_items(const GroupRecord& group) const;

private:
    struct Entry {
        ValueOrigin origin = ValueOrigin::unknown;
        std::vector<bool> known;  // by item
    };
    std::map<const GroupRecord*, Entry> groups_;
};
