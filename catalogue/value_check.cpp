/*
 * Judges values against an item's rule, its option table and its relay converters, and words the
 * refusals. One path takes a single value: settle_number_value, check_byte_value and
 * check_text_value give a ValueVerdict, and the first may rewrite the item's value. The other
 * takes a group's block: check_group_rules copies it to a scratch buffer, finds an item's bytes by
 * the offset of its value pointer in the group's storage, and lists RuleFaults. The rule_fault
 * functions turn a fault into text; they need the model and block the check had, or the text will
 * not match the fault.
 */
#include "catalogue/value_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#include "catalogue/relay_value.h"
#include "catalogue/rule_for_model.h"
#include "catalogue/value_rules.h"
#include "message_names.h"
#include "text/catalog.h"

namespace {

// A rule without a validator (a display-only item) accepts any value.
template <typename Rule>
bool check(const void* rule, const void* value, uint16_t kind) {
    // A null rule accepts too, so an item with no rule record for the model is held to no limits.
    if (!rule) return true;
    const Rule& r = *static_cast<const Rule*>(rule);
    return r.validator ? r.validator(value, kind, rule) != 0 : true;
}

// Kinds other than real and long are read through a WordRule, so the caller must pass a number
// item and a rule of the matching record type.
bool check_number(const ItemDescriptor& item, const void* rule) {
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: return check<RealRule>(rule, item.value, item.kind);
    case KIND_LONG: return check<LongRule>(rule, item.value, item.kind);
    default: return check<WordRule>(rule, item.value, item.kind);
    }
}

template <typename Rule>
std::string integer_range(const Rule& r, uint16_t kind) {
    char buf[64];
    if (kind & SPECIAL_ALLOWED)
        std::snprintf(buf, sizeof buf, "%d , %d / %d", int(r.special), int(r.min), int(r.max));
    else
        std::snprintf(buf, sizeof buf, "%d / %d", int(r.min), int(r.max));
    return buf;
}

// The width must agree with what set_number_value writes (2 bytes for a word, 4 for a real or a
// long), because settle_number_value saves and restores this many bytes around that call.
size_t value_size(const ItemDescriptor& item) {
    switch (item.kind & KIND_MASK) {
    case KIND_WORD: return 2;
    default: return 4;
    }
}

}  // namespace

int verdict_message(ValueVerdict verdict) {
    switch (verdict) {
    case ValueVerdict::stands: return 0;
    case ValueVerdict::out_of_range: return msg::OUT_OF_RANGE;
    case ValueVerdict::not_in_list: return msg::NOT_IN_LIST;
    case ValueVerdict::no_relay_form: return msg::NO_RELAY_FORM;
    }
    // Reached only by a number outside the enumeration; the switch has no default, so that a
    // compiler can point out a verdict added without its message.
    return 0;
}

bool verdict_shows_range(ValueVerdict verdict) {
    return verdict == ValueVerdict::out_of_range || verdict == ValueVerdict::no_relay_form;
}

// FROM_LIST is a flag carried in kind beside the kind number, so it is tested on the unmasked
// field.
ValueVerdict rule_refusal(const ItemDescriptor& item) {
    return (item.kind & FROM_LIST) ? ValueVerdict::not_in_list : ValueVerdict::out_of_range;
}

// The rule pointer is cast by the item's kind with no check of its own: it must be the record
// rule_for_model gives for this same item.
std::string rule_range_text(const ItemDescriptor& item, const void* rule) {
    if (!rule || (item.kind & FROM_LIST)) return {};
    char buf[96];
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: {
        const RealRule& r = *static_cast<const RealRule*>(rule);
        char special[32] = "";
        if (item.kind & SPECIAL_ALLOWED) std::snprintf(special, sizeof special, "%.2f , ", double(r.special));
        // A small minimum gets a third decimal, which two would round away: 0.025 shows as 0.025
        // and not 0.03. A minimum of 0 stays "0.00".
        const char* format = r.min != 0 && r.min < 0.15f ? "%s%.3f / %.2f" : "%s%.2f / %.2f";
        std::snprintf(buf, sizeof buf, format, special, double(r.min), double(r.max));
        return buf;
    }
    case KIND_LONG: return integer_range(*static_cast<const LongRule*>(rule), item.kind);
    case KIND_WORD: return integer_range(*static_cast<const WordRule*>(rule), item.kind);
    case KIND_BYTE: return integer_range(*static_cast<const ByteRule*>(rule), item.kind);
    case KIND_TEXT: {
        const TextRule& r = *static_cast<const TextRule*>(rule);
        if (r.min_char == 0 && r.max_char == 255) return {};
        std::snprintf(buf, sizeof buf, "%c / %c", r.min_char, r.max_char);
        return buf;
    }
    default: return {};
    }
}

// Checks the typed number first, then swaps it for its round trip and checks again. With a
// converter that keeps steps of 0.05, a typed 2.02 becomes 2.00 and moved is set; were the rule's
// minimum 2.01, the 2.00 would be refused and 2.02 put back.
ValueVerdict settle_number_value(const GroupRecord* group, const ItemDescriptor& item, const void* rule, bool* moved) {
    if (moved) *moved = false;
    if (!check_number(item, rule)) return rule_refusal(item);
    // Without a group there is no telling whether the value is converted, so the rule alone
    // decides.
    if (!group || !converted_both_ways(*group, item)) return ValueVerdict::stands;
    double typed = number_value(item);
    std::optional<double> held = relay_value(item, typed);
    if (!held) return ValueVerdict::no_relay_form;
    if (*held == typed) return ValueVerdict::stands;
    // The old bytes are kept before set_number_value overwrites them, since the second check reads
    // the value in place through item.value.
    std::vector<uint8_t> before(static_cast<const uint8_t*>(item.value),
                                static_cast<const uint8_t*>(item.value) + value_size(item));
    // A failed store leaves the item's value as it was, so nothing needs putting back here.
    if (!set_number_value(item, *held)) return ValueVerdict::no_relay_form;
    // The relay's value must itself stand by the rule.
    if (!check_number(item, rule)) {
        std::memcpy(item.value, before.data(), before.size());
        return rule_refusal(item);
    }
    if (moved) *moved = true;
    return ValueVerdict::stands;
}

ValueVerdict check_byte_value(const ItemDescriptor& item, const void* rule, unsigned value) {
    uint8_t b = uint8_t(value);
    // The width test must come with the rule's: 256 cut to a byte is 0, which the rule might
    // accept.
    if (value > 255 || !check<ByteRule>(rule, &b, item.kind)) return rule_refusal(item);
    return ValueVerdict::stands;
}

ValueVerdict check_text_value(const ItemDescriptor& item, const void* rule) {
    return check<TextRule>(rule, item.value, item.kind) ? ValueVerdict::stands : rule_refusal(item);
}

namespace {

// The bytes of the item's value in its group's storage block: where they start, and how many.
bool value_place(const GroupRecord& group, const ItemDescriptor& item, size_t& offset, size_t& width) {
    // Text and bit items take their width from count, at least one byte; the other kinds have
    // fixed widths. A kind not named here has no place, and breach_in then reports no breach for
    // it.
    switch (item.kind & KIND_MASK) {
    case KIND_REAL:
    case KIND_LONG: width = 4; break;
    case KIND_WORD:
    case KIND_OPTION:
    case KIND_ONE_OF_EIGHT: width = 2; break;
    case KIND_BYTE: width = 1; break;
    case KIND_TEXT:
    case KIND_BITS:
    case KIND_BIT_LIST: width = std::max<size_t>(item.count, 1); break;
    default: return false;
    }
    const uint8_t* value = static_cast<const uint8_t*>(item.value);
    // The value pointer serves as a position in the storage block, so that the same offset can be
    // used in a copy. A value kept outside the block has no such position.
    if (!group.storage || value < group.storage || value >= group.storage + group.size) return false;
    offset = size_t(value - group.storage);
    // The last byte must lie inside as well: offset 98 with width 4 does not fit a block of 100.
    return offset + width <= group.size;
}

// The validator alone decides whether the value stands; the comparisons below only name the side
// on which it failed. Value must be the C type of the item's stored form, as its size says how
// many bytes are read.
template <typename Rule, typename Value>
std::optional<RuleBreach> number_breach(const ItemDescriptor& item, const void* rule_ptr, const uint8_t* at) {
    if (!rule_ptr) return std::nullopt;
    const Rule& rule = *static_cast<const Rule*>(rule_ptr);
    if (!rule.validator || rule.validator(at, item.kind, rule_ptr)) return std::nullopt;
    if (item.kind & FROM_LIST) return RuleBreach::not_in_list;
    Value v;
    std::memcpy(&v, at, sizeof v);
    // Bytes that make a negative word under a rule of no negative numbers are a number above it
    // (a file's 60000), as the fault's text shows them.
    if constexpr (std::is_same_v<Value, int16_t>)
        if (rule.min >= 0 && v < 0) return RuleBreach::above_range;
    // A real that is not a number compares false with the minimum and so counts as above the
    // range.
    return v < rule.min ? RuleBreach::below_range : RuleBreach::above_range;
}

std::optional<RuleBreach> text_breach(const ItemDescriptor& item, const void* rule_ptr, const uint8_t* at) {
    if (!rule_ptr) return std::nullopt;
    const TextRule& rule = *static_cast<const TextRule*>(rule_ptr);
    if (!rule.validator || rule.validator(at, item.kind, rule_ptr)) return std::nullopt;
    if (item.kind & FROM_LIST) return RuleBreach::not_in_list;
    // One character under the minimum makes the whole text below range, even if another is over
    // the maximum. The scan stops at the shorter of the rule's length and the item's count.
    for (int i = 0; i < rule.length && i < item.count; ++i)
        if (at[i] < rule.min_char) return RuleBreach::below_range;
    return RuleBreach::above_range;
}

// Low byte first, whatever the host's own order: bytes 60 EA in hexadecimal make 0xEA60, which is
// 60000.
uint16_t word_at(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }

// An option code or a one-of-eight value with an entry of its table, a bit set that its table
// names. The entries of a bit item run from bit 7 of its first byte on, as its editor lays them.
std::optional<RuleBreach> table_breach(const ItemDescriptor& item, const uint8_t* at, size_t width) {
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    switch (item.kind & KIND_MASK) {
    case KIND_OPTION: {
        uint16_t v = word_at(at);
        // The length is tested before the code is used as an index; an entry with label 0 is a gap
        // in the table and names no option.
        if (!options || v >= option_list_length(options) || options[v].label == 0)
            return RuleBreach::option_not_in_table;
        return std::nullopt;
    }
    case KIND_ONE_OF_EIGHT: {
        uint16_t v = word_at(at);
        // The whole word must equal a single bit, so 0, 0x03 and 0x0100 all fail. Entries run from
        // the high bit down: 0x80 is entry 0 and 0x01 is entry 7.
        for (int k = 0; k < 8; ++k)
            if (v == (1u << k)) {
                if (options && options[7 - k].label != 0) return std::nullopt;
                break;
            }
        return RuleBreach::option_not_in_table;
    }
    case KIND_BITS:
    case KIND_BIT_LIST:
        // Entry numbers run on across the bytes: 0x40 in the second byte is byte 1, k 1, hence
        // entry 9. Clear bits are not looked up, and without a table the first set bit is a
        // breach.
        for (size_t byte = 0; byte < width; ++byte)
            for (int k = 0; k < 8; ++k)
                if ((at[byte] & (0x80 >> k)) && (!options || options[byte * 8 + size_t(k)].label == 0))
                    return RuleBreach::bit_outside_mask;
        return std::nullopt;
    default: return std::nullopt;
    }
}

// The rule or table comes first and the converter last, so a value that fails both is reported
// with the rule's reason.
std::optional<RuleBreach> item_breach(const GroupRecord& group, const ItemDescriptor& item, const char* model,
                                      uint8_t* at, size_t width) {
    const void* rule = rule_for_model(item, model);
    std::optional<RuleBreach> breach;
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: breach = number_breach<RealRule, float>(item, rule, at); break;
    case KIND_LONG: breach = number_breach<LongRule, int32_t>(item, rule, at); break;
    case KIND_WORD: breach = number_breach<WordRule, int16_t>(item, rule, at); break;
    case KIND_BYTE: breach = number_breach<ByteRule, uint8_t>(item, rule, at); break;
    case KIND_TEXT: breach = text_breach(item, rule, at); break;
    default: breach = table_breach(item, at, width); break;
    }
    if (breach) return breach;
    // What stands by its rule must still have a form on the relay.
    if (group.convert_on_write && item.to_wire && item.wire_size <= 64) {
        // The converter reads through the descriptor's value pointer, so a copy is aimed at the
        // scratch bytes; with the item itself it would convert the group's storage instead of the
        // block under check.
        ItemDescriptor here = item;
        here.value = at;
        uint8_t wire[64 + 8];
        uint16_t offset = 0;
        if (!item.to_wire(&here, wire, &offset)) return RuleBreach::no_relay_form;
    }
    return std::nullopt;
}

// Whether a write of the group sends the item, and so checks it: present and in the mask.
bool sent_by_write(const GroupRecord& group, size_t i) {
    return group.items[i].presence != 0 && mask_has(group.mask, i);
}

// The breach of item `i`, its value read from `scratch`, a copy of the group's block.
std::optional<RuleBreach> breach_in(const GroupRecord& group, size_t i, const char* model, uint8_t* scratch) {
    const ItemDescriptor& item = group.items[i];
    size_t offset = 0, width = 0;
    if (!value_place(group, item, offset, width)) return std::nullopt;
    return item_breach(group, item, model, scratch + offset, width);
}

// An empty block means the storage itself. A group without storage gives an empty span.
std::span<const uint8_t> block_or_storage(const GroupRecord& group, std::span<const uint8_t> block) {
    if (!block.empty() || !group.storage) return block;
    return {group.storage, group.size};
}

std::string trimmed_text(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

// The value as the block holds it: the number its bytes make beside the bytes themselves.
std::string raw_value_text(const GroupRecord& group, const ItemDescriptor& item, const char* model,
                           std::span<const uint8_t> block) {
    size_t offset = 0, width = 0;
    // The block may be shorter than the group's storage, so the place is tested against its real
    // size too; a value that is not there is shown as "?".
    if (!value_place(group, item, offset, width) || offset + width > block.size()) return "?";
    const uint8_t* at = block.data() + offset;
    char buf[96];
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: {
        float f;
        uint32_t raw;
        std::memcpy(&f, at, 4);
        std::memcpy(&raw, at, 4);
        // From ten million up, and for what is not a number, the shorter %g form is used. 12.5
        // gives "12.50 (0x41480000)".
        std::snprintf(buf, sizeof buf, std::fabs(f) < 1e7f ? "%.2f (0x%08X)" : "%g (0x%08X)", double(f), unsigned(raw));
        return buf;
    }
    case KIND_LONG: {
        int32_t v;
        std::memcpy(&v, at, 4);
        std::snprintf(buf, sizeof buf, "%d (0x%08X)", int(v), unsigned(uint32_t(v)));
        return buf;
    }
    case KIND_WORD: {
        uint16_t u = word_at(at);
        // A rule that allows no negative number reads the bytes as the unsigned number they
        // make: a file's 60000 is 60000, not -5536.
        const WordRule* rule = static_cast<const WordRule*>(rule_for_model(item, model));
        // Only a rule with a negative minimum makes the word signed: under a minimum of -100,
        // 0xFFFB reads as -5. With no rule it is read as unsigned.
        long v = (!rule || rule->min >= 0) ? long(u) : long(int16_t(u));
        std::snprintf(buf, sizeof buf, "%ld (0x%04X)", v, unsigned(u));
        return buf;
    }
    case KIND_BYTE: std::snprintf(buf, sizeof buf, "%u (0x%02X)", unsigned(at[0]), unsigned(at[0])); return buf;
    case KIND_OPTION:
        std::snprintf(buf, sizeof buf, "%u (0x%04X)", unsigned(word_at(at)), unsigned(word_at(at)));
        return buf;
    case KIND_ONE_OF_EIGHT: std::snprintf(buf, sizeof buf, "0x%04X", unsigned(word_at(at))); return buf;
    default: {
        std::string hex = "0x";
        // At most 32 bytes are written out, which keeps the text of a long item short.
        for (size_t i = 0; i < width && i < 32; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", unsigned(at[i]));
            hex += buf;
        }
        return hex;
    }
    }
}

}  // namespace

std::vector<RuleFault> check_group_rules(const GroupRecord& group, const char* model, std::span<const uint8_t> block,
                                         const std::vector<size_t>& unknown) {
    std::vector<RuleFault> faults;
    std::span<const uint8_t> held = block_or_storage(group, block);
    // The checks look at a scratch copy, so that no converter can touch the caller's bytes.
    std::vector<uint8_t> scratch(held.begin(), held.end());
    // value_place measures offsets against group.size, so the copy is padded to at least that
    // size; a shorter block would otherwise be read past its end.
    scratch.resize(std::max<size_t>(scratch.size(), group.size), 0);
    for (size_t i = 0; i < group.item_count; ++i) {
        if (!sent_by_write(group, i)) continue;
        // Tested before the bytes are looked at: an unknown item may hold a leftover that would
        // pass its rule. An unknown item that the write does not send gives no fault.
        if (std::find(unknown.begin(), unknown.end(), i) != unknown.end()) {
            faults.push_back({&group, i, RuleBreach::unknown});
            continue;
        }
        if (std::optional<RuleBreach> breach = breach_in(group, i, model, scratch.data()))
            faults.push_back({&group, i, *breach});
    }
    return faults;
}

// Takes no list of unknown items, so it judges the bytes as they stand and does not return
// RuleBreach::unknown; a caller that tracks unknown items must test for them itself.
std::optional<RuleBreach> item_rule_breach(const GroupRecord& group, size_t index, const char* model,
                                           std::span<const uint8_t> block) {
    if (index >= group.item_count || !sent_by_write(group, index)) return std::nullopt;
    std::span<const uint8_t> held = block_or_storage(group, block);
    std::vector<uint8_t> scratch(held.begin(), held.end());
    scratch.resize(std::max<size_t>(scratch.size(), group.size), 0);
    return breach_in(group, index, model, scratch.data());
}

std::string rule_fault_value(const RuleFault& fault, const char* model, std::span<const uint8_t> block) {
    if (!fault.group || fault.item >= fault.group->item_count || fault.breach == RuleBreach::unknown) return {};
    const GroupRecord& group = *fault.group;
    return raw_value_text(group, group.items[fault.item], model, block_or_storage(group, block));
}

std::string rule_fault_text(const RuleFault& fault, const char* model, std::span<const uint8_t> block) {
    if (!fault.group || fault.item >= fault.group->item_count) return {};
    // There is no value to show for an unknown item, so the reason stands alone, without the blank
    // that would join the two.
    if (fault.breach == RuleBreach::unknown) return rule_fault_reason(fault, model);
    return rule_fault_value(fault, model, block) + " " + rule_fault_reason(fault, model);
}

std::string rule_fault_reason(const RuleFault& fault, const char* model) {
    if (!fault.group || fault.item >= fault.group->item_count) return {};
    if (fault.breach == RuleBreach::unknown) return text::program_text(msg::RULE_VALUE_UNKNOWN);
    const ItemDescriptor& item = fault.group->items[fault.item];
    std::string out;
    // The range is looked up again from the model, as the fault does not carry its rule; another
    // model here could show limits other than those that were broken.
    std::string range = rule_range_text(item, rule_for_model(item, model));
    auto with_range = [&](int message) {
        // A list item, or a text rule that takes all characters, has no range text, and then no
        // trailing blank is added.
        return out + text::program_text(message) + (range.empty() ? "" : " " + range);
    };
    switch (fault.breach) {
    case RuleBreach::below_range: return with_range(msg::BELOW_RULE);
    case RuleBreach::above_range: return with_range(msg::ABOVE_RULE);
    case RuleBreach::no_relay_form: return with_range(msg::NO_RELAY_FORM_OF);
    case RuleBreach::not_in_list: return out + text::program_text(msg::NOT_IN_RULE_LIST);
    case RuleBreach::option_not_in_table: return out + text::program_text(msg::NO_SUCH_OPTION);
    case RuleBreach::bit_outside_mask: return out + text::program_text(msg::BIT_OUTSIDE_MASK);
    // Already answered above; the case is named so that the switch covers the whole enumeration.
    case RuleBreach::unknown: break;
    }
    return out;
}

std::string rule_fault_line(const RuleFault& fault, const char* model, std::span<const uint8_t> block) {
    if (!fault.group || fault.item >= fault.group->item_count) return {};
    return trimmed_text(text::device_text(fault.group->items[fault.item].label)) + ": " +
           rule_fault_text(fault, model, block);
}
