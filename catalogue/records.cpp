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
    for (Record* r = table; r->code != 0; ++r)
        if (r->code == code && r->variant == variant) return r;
    return nullptr;
}

size_t prefix(char code, const uint8_t* mask, uint16_t item_count, uint8_t* out) {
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
