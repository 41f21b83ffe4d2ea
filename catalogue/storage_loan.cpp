#include "catalogue/storage_loan.h"

#include <cstring>

StorageLoan::StorageLoan(const std::vector<GroupRecord*>& groups) {
    kept_.reserve(groups.size());
    for (GroupRecord* g : groups)
        if (g && g->storage) kept_.push_back({g, std::vector<uint8_t>(g->storage, g->storage + g->size)});
}

StorageLoan::~StorageLoan() {
    // In the reverse order of the taking: a group lent twice over gets back what it held first.
    for (auto k = kept_.rbegin(); k != kept_.rend(); ++k)
        if (!k->block.empty()) std::memcpy(k->group->storage, k->block.data(), k->block.size());
}

std::span<const uint8_t> StorageLoan::kept(const GroupRecord& group) const {
    for (const Kept& k : kept_)
        if (k.group == &group) return k.block;
    return {};
}
