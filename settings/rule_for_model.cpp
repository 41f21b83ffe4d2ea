/*
 * Finds the rule record that applies to the chosen model, with the item's masked kind deciding
 * which record type the untyped rule pointer is read as.
 */
#include "settings/rule_for_model.h"

#include "model/model_selection.h"
#include "settings/value_rules.h"

namespace {

// The array is stepped by the size of Rule, so Rule must be the item's true layout. Since
// variant_index 0 means no variants, the character at position 0 of selected_model is never used
// as a key.
template <typename Rule>
const void* pick(const ItemDescriptor& item) {
    const Rule* first = static_cast<const Rule*>(item.rule);
    if (!first || item.variant_index == 0) return first;
    if (item.variant_index >= sizeof selected_model) return nullptr;
    char key = selected_model[item.variant_index];
    for (int i = 0; i < item.variant_count; ++i)
        if (first[i].variant_key == key) return &first[i];
    return nullptr;
}

}  // namespace

const void* rule_for_model(const ItemDescriptor& item) {
    switch (item.kind & KIND_MASK) {
        case KIND_REAL: return pick<RealRule>(item);
        case KIND_LONG: return pick<LongRule>(item);
        case KIND_WORD: return pick<WordRule>(item);
        case KIND_TEXT: return pick<TextRule>(item);
        case KIND_BYTE: return pick<ByteRule>(item);
        default: return nullptr;
    }
}
