#include "catalogue/records.h"

#include <cstring>

namespace {

CatalogueView& current() {
    // Built on first use so that the view never depends on the order of static start-up.
    static CatalogueView view = kvx_catalogue();
    return view;
}

template <typename Record>
Record* find_in(Record* table, char code, char variant) {
    if (!table) return nullptr;
    // A table without an end marker would be read past its end.
    for (Record* r = table; r->code != 0; ++r)
        if (r->code == code && r->variant == variant) return r;
    return nullptr;
}

size_t prefix(char code, const uint8_t* mask, uint16_t item_count, uint8_t* out) {
    // 24 items need 3 mask bytes, so the prefix is 4 long; the cap keeps the copy within the
    // record's mask.
    size_t n = mask_length(item_count);
    if (n > MASK_BYTES) n = MASK_BYTES;
    out[0] = uint8_t(code);
    std::memcpy(out + 1, mask, n);
    return n + 1;
}

}  // namespace

const CatalogueView& catalogue() { return current(); }
void install_catalogue(const CatalogueView& view) { current() = view; }

GroupRecord* find_group(char code, char variant) { return find_in(current().groups, code, variant); }
InfoRecord* find_info_record(char code, char variant) { return find_in(current().info, code, variant); }
CommandRecord* find_command(char code, char variant) { return find_in(current().commands, code, variant); }

size_t request_prefix(const GroupRecord& group, uint8_t* out) {
    return prefix(group.code, group.mask, group.item_count, out);
}
size_t request_prefix(const InfoRecord& record, uint8_t* out) {
    return prefix(record.code, record.mask, record.item_count, out);
}

int option_list_length(const OptionEntry* options) {
    int n = 0;
    if (!options) return 0;
    // A table of this kind ends at its first incomplete entry; 256 entries cover every byte.
    while (n < 256 && options[n].set_text != 0 && options[n].clear_text != 0 && options[n].label != 0) ++n;
    return n;
}

std::span<const uint8_t> storage_block(const GroupRecord& group) {
    return {group.storage, group.storage ? size_t(group.size) : 0};
}

std::span<const uint8_t> item_bytes(const GroupRecord& group, const ItemDescriptor& item) {
    const uint8_t* begin = group.storage;
    const uint8_t* end = group.storage + group.size;
    const uint8_t* value = static_cast<const uint8_t*>(item.value);
    if (!begin || value < begin || value >= end) return {};
    const uint8_t* next = end;
    for (size_t i = 0; i < group.item_count; ++i) {
        const uint8_t* other = static_cast<const uint8_t*>(group.items[i].value);
        if (other > value && other < next) next = other;
    }
    return {value, size_t(next - value)};
}

std::span<const uint8_t> item_bytes_in(const GroupRecord& group, const ItemDescriptor& item,
                                       std::span<const uint8_t> block) {
    std::span<const uint8_t> bytes = item_bytes(group, item);
    size_t offset = size_t(bytes.data() - group.storage);
    if (bytes.empty() || offset + bytes.size() > block.size()) return {};
    return block.subspan(offset, bytes.size());
}
