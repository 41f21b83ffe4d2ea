/*
 * Turns an item's untyped rule pointer into the record for one model: the item's kind gives the
 * record type, which pick needs to step through the variants at the right stride.
 */
#include "catalogue/rule_for_model.h"

#include <cstring>

#include "catalogue/value_rules.h"

namespace {

template <typename Rule>
const void* pick(const ItemDescriptor& item, const char* model) {
    const Rule* first = static_cast<const Rule*>(item.rule);
    if (!first || item.variant_index == 0) return first;
    if (!model || item.variant_index >= MODEL_NAME_SIZE) return nullptr;
    // A position past the end of a shorter name gives key 0: "AB" with index 5 matches a variant
    // whose key is 0.
    char key = item.variant_index < strnlen(model, MODEL_NAME_SIZE) ? model[item.variant_index] : 0;
    for (int i = 0; i < item.variant_count; ++i)
        if (first[i].variant_key == key) return &first[i];
    return nullptr;
}

}  // namespace

const void* rule_for_model(const ItemDescriptor& item, const char* model) {
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: return pick<RealRule>(item, model);
    case KIND_LONG: return pick<LongRule>(item, model);
    case KIND_WORD: return pick<WordRule>(item, model);
    case KIND_TEXT: return pick<TextRule>(item, model);
    case KIND_BYTE: return pick<ByteRule>(item, model);
    default: return nullptr;
    }
}
