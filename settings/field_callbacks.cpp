/*
 * Shows the user what a settings field accepts on entry and decides on exit whether the value
 * stands. Entry finds the field's item, picks the rule for the chosen model, stores it in
 * current_rules and writes its limits on the help line; exit hands the value to that stored rule's
 * validator. So settings_form_context must be set before either callback runs, and a number or
 * text field must be entered before it is left. Bit and option fields go to the context's dialogs
 * instead.
 */
#include "settings/field_callbacks.h"

#include <cstring>

#include "kit/window.h"
#include "screen/conventions.h"
#include "settings/rule_for_model.h"
#include "settings/value_rules.h"
#include "text/catalog.h"

SettingsFormContext* settings_form_context = nullptr;
CurrentRules current_rules;

namespace {

// Gives null without a context or for a field outside the table. Both callbacks then return 0,
// which lets the edit go on at entry but refuses the value at exit.
const ItemDescriptor* item_of(int field) {
    SettingsFormContext* c = settings_form_context;
    if (!c || field < 0 || size_t(field) >= c->items.size()) return nullptr;
    return c->items[size_t(field)];
}

// A program message at the place its catalogue entry gives, in the window's own colour.
void help_message(int number) {
    int row, col;
    const char* text = text::program_text(number, &row, &col);
    kit::write_text(settings_form_context->window, row, col, text);
}

int number_colour() { return settings_form_context->display_kind == 'C' ? 28 : 24; }

// Numbers follow the range message at the cursor.
template <typename... Values>
void help_numbers(const char* format, Values... values) {
    // Printing at the cursor makes the order of calls matter: the message must be written first,
    // then the special value, then the limits.
    print_coloured(settings_form_context->window, kit::AT_CURSOR, kit::AT_CURSOR, number_colour(), format, values...);
}

template <typename Rule>
void show_range(const Rule& r, uint16_t kind, const char* special_format, const char* range_format) {
    help_message(10);
    // The special value comes before the limits: special 0 with limits 1 and 99 prints " 0 , " and
    // then " 1 / 99".
    if (kind & SPECIAL_ALLOWED) help_numbers(special_format, r.special);
    help_numbers(range_format, r.min, r.max);
}

// Makes the rule of the item's layout current: its first record, then the model's variant.
// False when the model has no variant (the help line stays blank).
bool choose_rule(const ItemDescriptor& item, const void*& current) {
    // Stored before the model is looked up, so that when no variant is found the exit check still
    // uses the item's first record, not the rule of an earlier field.
    current = item.rule;
    const void* r = rule_for_model(item, settings_form_context->model);
    if (!r) return false;
    current = r;
    return true;
}

}  // namespace

int on_field_enter(kit::Form& form, int field) {
    const ItemDescriptor* item = item_of(field);
    if (!item) return 0;
    help_message(20);
    switch (item->kind & KIND_MASK) {
        case KIND_BITS:
        case KIND_ONE_OF_EIGHT:
        case KIND_BIT_LIST: {
            int row, col;
            const char* text = text::program_text(item->count > 1 ? 12 : 11, &row, &col);
            kit::write_text(settings_form_context->window, row, col, text, number_colour());
            // Without a dialog the result is 0 and the field is edited in place.
            return settings_form_context->edit_bits ? settings_form_context->edit_bits(form, field) : 0;
        }
        case KIND_OPTION:
            return settings_form_context->choose_option ? settings_form_context->choose_option(form, field) : 0;
        case KIND_REAL: {
            if (!choose_rule(*item, current_rules.real)) return 0;
            const RealRule& r = *static_cast<const RealRule*>(current_rules.real);
            help_message(10);
            if (item->kind & SPECIAL_ALLOWED) help_numbers(" %.2f , ", double(r.special));
            // A small minimum gets three decimals: 0.125 would lose its last digit with two. A
            // minimum of exactly 0 keeps two, while a negative one also takes this branch.
            if (r.min != 0 && r.min < 0.15f) help_numbers("%.3f / %.2f", double(r.min), double(r.max));
            else help_numbers("%.2f / %.2f", double(r.min), double(r.max));
            return 0;
        }
        case KIND_LONG: {
            if (!choose_rule(*item, current_rules.long_rule)) return 0;
            const LongRule& r = *static_cast<const LongRule*>(current_rules.long_rule);
            show_range(r, item->kind, " %d , ", " %d / %d");
            return 0;
        }
        case KIND_WORD: {
            if (!choose_rule(*item, current_rules.word)) return 0;
            const WordRule& r = *static_cast<const WordRule*>(current_rules.word);
            show_range(r, item->kind, " %d , ", " %d / %d");
            return 0;
        }
        case KIND_BYTE: {
            if (!choose_rule(*item, current_rules.byte)) return 0;
            const ByteRule& r = *static_cast<const ByteRule*>(current_rules.byte);
            show_range(r, item->kind, " %d , ", " %d / %d");
            return 0;
        }
        case KIND_TEXT: {
            if (!choose_rule(*item, current_rules.text)) return 0;
            const TextRule& r = *static_cast<const TextRule*>(current_rules.text);
            // The full range of characters restricts nothing, so no limits are shown.
            if (r.min_char == 0 && r.max_char == 255) return 0;
            help_message(10);
            help_numbers(" %c / %c", r.min_char, r.max_char);
            return 0;
        }
        default:
            return 0;
    }
}

namespace {

// A rule without a validator (a display-only item) accepts any value.
template <typename Rule>
int check(const void* rule, const void* value, uint16_t kind) {
    if (!rule) return 1;
    const Rule& r = *static_cast<const Rule*>(rule);
    return r.validator ? r.validator(value, kind, rule) : 1;
}

}  // namespace

int on_field_exit(kit::Form&, int field) {
    const ItemDescriptor* item = item_of(field);
    if (!item) return 0;
    SettingsFormContext* c = settings_form_context;
    switch (item->kind & KIND_MASK) {
        case KIND_REAL: return check<RealRule>(current_rules.real, item->value, item->kind);
        case KIND_LONG: return check<LongRule>(current_rules.long_rule, item->value, item->kind);
        case KIND_WORD: return check<WordRule>(current_rules.word, item->value, item->kind);
        case KIND_BYTE: {
            uint16_t* copy = size_t(field) < c->byte_copies.size() ? c->byte_copies[size_t(field)] : nullptr;
            // Without a working copy there is no number to check, and the field is refused.
            if (!copy) return 0;
            // The working copy is 16 bits wide: a number that does not fit a byte is refused.
            if (*copy > 255) return 0;
            // The validator gets the value as a byte. The test above must come first: 300 would be
            // cut to 44 here and could pass as a valid number.
            uint8_t b = uint8_t(*copy);
            return check<ByteRule>(current_rules.byte, &b, item->kind);
        }
        case KIND_TEXT: {
            char* text = static_cast<char*>(item->value);
            if (item->count > 1) {
                // Exactly `count` characters: blanks from the terminator on, none written after.
                size_t len = strnlen(text, item->count);
                // With a count of 8, "AB" becomes "AB" and six blanks. The padded text has no
                // terminator within its count, so it must be read by length.
                std::memset(text + len, ' ', item->count - len);
            }
            return check<TextRule>(current_rules.text, text, item->kind);
        }
        case KIND_BITS:
        case KIND_ONE_OF_EIGHT:
        case KIND_BIT_LIST:
        case KIND_OPTION:
            // These values are chosen in the dialogs opened on entry, so no rule is consulted
            // here.
            return 1;
        case KIND_DATE: {
            const char* t = size_t(field) < c->texts.size() ? c->texts[size_t(field)] : nullptr;
            // A field without a text is refused, just like one whose text is not a valid date.
            return t && kit::valid_date_text(t, true) ? 1 : 0;
        }
        case KIND_TIME: {
            const char* t = size_t(field) < c->texts.size() ? c->texts[size_t(field)] : nullptr;
            return t && kit::valid_time_text(t) ? 1 : 0;
        }
        default:
            return 0;
    }
}
