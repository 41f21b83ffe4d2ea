#pragma once
// A loan of groups' storage blocks. The blocks hold every relay value of the run, and every
// exchange, settings file and write goes through them; a piece of work that puts other values
// there for a while (a file read into them, a file built from a document's values, an import,
// a write's read-back) takes them on loan, and whatever the blocks held when the loan was made
// is back in them when it ends, on every way out of the scope that holds it: a return, a
// failure thrown, a stop.
#include <span>
#include <vector>

#include "catalogue/records.h"

class StorageLoan {
public:
    // Keeps what the blocks of `groups` hold now (a group without storage, or a null one, is
    // left out).
    explicit StorageLoan(const std::vector<GroupRecord*>& groups);
    explicit StorageLoan(GroupRecord& group) : StorageLoan(std::vector<GroupRecord*>{&group}) {}
    // Puts back what each block held when the loan was made.
    ~StorageLoan();
    StorageLoan(const StorageLoan&) = delete;
    StorageLoan& operator=(const StorageLoan&) = delete;

    // What the group's block held when the loan was made; empty for a group not on loan.
    std::span<const uint8_t> kept(const GroupRecord& group) const;

private:
    struct Kept {
        GroupRecord* group;
        std::vector<uint8_t> block;
    };
    std::vector<Kept> kept_;
};
