/*
 * Runs the help line and the value checks of a settings form as the user moves between fields.
 * Entering a field makes its rule current in the context and shows the range, or hands over to the
 * bit editor or option chooser. Leaving it checks the value against that current rule, so the
 * entry has to come before the exit. An accepted exit returns 1 and renews the difference marks; a
 * refused one returns 0 with a note. A note about the relay's step is held in the context, because
 * the next entry blanks the line.
 */
#include "settings/screens/field_callbacks.h"

#include <cstdio>
#include <cstring>

#include "catalogue/relay_value.h"
#include "catalogue/rule_for_model.h"
#include "catalogue/value_check.h"
#include "catalogue/value_rules.h"
#include "kit/window.h"
#include "message_names.h"
#include "screen/conventions.h"
#include "settings/screens/group_display.h"
#include "text/catalog.h"

namespace {

// Null both for a field number outside the list and for a field that has no item; the callbacks
// test for it before they use the item.
const ItemDescriptor* item_of(const SettingsFormContext& c, int field) {
    if (field < 0 || size_t(field) >= c.items.size()) return nullptr;
    return c.items[size_t(field)];
}

// A program message at the place its catalogue entry gives, in the window's own colour.
void help_message(const SettingsFormContext& c, int number) {
    int row, col;
    const char* text = text::program_text(number, &row, &col);
    kit::write_text(c.window, row, col, text);
}

int number_colour(const SettingsFormContext& c) { return c.display_kind == 'C' ? 28 : 24; }

// Numbers follow the range message at the cursor.
template <typename... Values>
void help_numbers(const SettingsFormContext& c, const char* format, Values... values) {
    // Nothing here sets a position, so the message that the numbers belong to must be written
    // immediately before.
    print_coloured(c.window, kit::AT_CURSOR, kit::AT_CURSOR, number_colour(c), format, values...);
}

template <typename Rule>
void show_range(const SettingsFormContext& c, const Rule& r, uint16_t kind, const char* special_format,
                const char* range_format) {
    help_message(c, msg::RANGE_LEAD);
    if (kind & SPECIAL_ALLOWED) help_numbers(c, special_format, r.special);
    help_numbers(c, range_format, r.min, r.max);
}

// Makes the rule of the item's layout current: its first record, then the model's variant.
// False when the model has no variant (the help line stays blank).
bool choose_rule(const SettingsFormContext& c, const ItemDescriptor& item, const void*& current) {
    // Set before the variant is looked up, so a model without one leaves the item's first record
    // current, and not the rule of a field visited earlier.
    current = item.rule;
    const void* r = rule_for_model(item, c.model);
    if (!r) return false;
    current = r;
    return true;
}

// The current rule of the item's layout.
const void* current_rule(const SettingsFormContext& c, const ItemDescriptor& item) {
    // The context holds one current rule per layout, not per field: entering another real field
    // replaces rules.real, for example.
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: return c.rules.real;
    case KIND_LONG: return c.rules.long_rule;
    case KIND_WORD: return c.rules.word;
    case KIND_BYTE: return c.rules.byte;
    case KIND_TEXT: return c.rules.text;
    default: return nullptr;
    }
}

// What the current rule lets the item hold, as the help line gives it on entry.
std::string range_text(const SettingsFormContext& c, const ItemDescriptor& item) {
    return rule_range_text(item, current_rule(c, item));
}

// A note on the blanked help line: its message, then the item's range when there is one.
void note(const SettingsFormContext& c, int message, const ItemDescriptor* item = nullptr) {
    // Blanking comes first so that a shorter message does not leave the tail of a longer one
    // behind it.
    help_message(c, msg::BLANK_HELP_LINE);
    help_message(c, message);
    if (!item) return;
    std::string range = range_text(c, *item);
    if (!range.empty()) help_numbers(c, " %s", range.c_str());
}

// The note of a value refused for `verdict`.
void refused_value(const SettingsFormContext& c, const ItemDescriptor& item, ValueVerdict verdict) {
    if (verdict_shows_range(verdict))
        note(c, verdict_message(verdict), &item);
    else
        note(c, verdict_message(verdict));
}

void show_step_note(const SettingsFormContext& c, const std::string& text) {
    int row, col;
    // Looked up for its row and column alone; the text written there is the caller's.
    text::program_text(msg::RELAY_STEP, &row, &col);
    kit::write_text(c.window, row, col, text);
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    // "  1.50 " has its first non-blank at 2 and its last at 5, which gives 5 - 2 + 1 = 4
    // characters. The test above has already ruled out a text of blanks.
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A number its rule accepts becomes what the relay will hold of it: the field shows that, the
// group's storage keeps it, and a note says when the relay's step moved it.
int settle_number(SettingsFormContext& c, kit::Form& form, int field, const ItemDescriptor& item) {
    // Read before the value is settled and the field refreshed, since afterwards the form shows
    // the held value and the typed one is lost.
    std::string typed_text = trimmed(form.field_text(field));
    bool moved = false;
    ValueVerdict verdict = settle_number_value(c.group, item, current_rule(c, item), &moved);
    if (verdict != ValueVerdict::stands) {
        refused_value(c, item, verdict);
        return 0;
    }
    if (!moved) return 1;
    form.refresh_field(field);
    std::string held_text = trimmed(form.field_text(field));
    // The shown texts are compared, not the numbers: a move too small to appear in the field's
    // decimals gives no note.
    if (held_text != typed_text) {
        // Typed 0.33 and held 0.35 give "0.33 -> 0.35: ", the message and the step. Besides being
        // shown now, the note stays in the context for on_field_enter() to repeat on the next
        // field.
        c.step_note = typed_text + " -> " + held_text + ": " + text::program_text(msg::RELAY_STEP) + " " +
                      step_text(relay_step(item, number_value(item)));
        help_message(c, msg::BLANK_HELP_LINE);
        show_step_note(c, c.step_note);
    }
    return 1;
}

int exit_check(SettingsFormContext& c, kit::Form& form, int field, const ItemDescriptor& item) {
    switch (item.kind & KIND_MASK) {
    case KIND_REAL:
    case KIND_LONG:
    case KIND_WORD: return settle_number(c, form, field, item);
    case KIND_BYTE: {
        // A field without a working copy is refused. The 16 bits matter for the check: 300 cut to
        // a byte would be 44 and could pass the rule.
        uint16_t* copy = size_t(field) < c.byte_copies.size() ? c.byte_copies[size_t(field)] : nullptr;
        if (!copy) return 0;
        // The working copy is 16 bits wide: a number that does not fit a byte is refused.
        ValueVerdict verdict = check_byte_value(item, c.rules.byte, *copy);
        if (verdict != ValueVerdict::stands) {
            refused_value(c, item, verdict);
            return 0;
        }
        return 1;
    }
    case KIND_TEXT: {
        char* text = static_cast<char*>(item.value);
        if (item.count > 1) {
            // Exactly `count` characters: blanks from the terminator on, none written after.
            size_t len = strnlen(text, item.count);
            // "AB" in an item of count 5 gets three blanks at positions 2 to 4. strnlen stops at
            // count, so a text that already fills the item has nothing added.
            std::memset(text + len, ' ', item.count - len);
        }
        // Checked after the padding, so the rule is applied to the blanks as well as to the typed
        // characters.
        ValueVerdict verdict = check_text_value(item, c.rules.text);
        if (verdict != ValueVerdict::stands) {
            refused_value(c, item, verdict);
            return 0;
        }
        return 1;
    }
    // Nothing is checked on leaving these kinds; their values are handled by the editor or chooser
    // called on entry.
    case KIND_BITS:
    case KIND_ONE_OF_EIGHT:
    case KIND_BIT_LIST:
    case KIND_OPTION: return 1;
    case KIND_DATE:
    case KIND_TIME: {
        bool date = (item.kind & KIND_MASK) == KIND_DATE;
        const char* t = size_t(field) < c.texts.size() ? c.texts[size_t(field)] : nullptr;
        // A field without a text falls through to the same refusal as an invalid date or time.
        if (t && (date ? kit::valid_date_text(t, true) : kit::valid_time_text(t))) return 1;
        note(c, date ? msg::BAD_DATE : msg::BAD_TIME);
        return 0;
    }
    default: return 0;
    }
}

}  // namespace

std::string step_text(double step) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", step);
    return buf;
}

// The callbacks hold the context by reference, so it must outlive the form's use of them.
void install_field_callbacks(kit::Form& form, SettingsFormContext& context) {
    form.on_field_enter([&context](kit::Form& f, int field) { return on_field_enter(context, f, field); });
    form.on_field_exit([&context](kit::Form& f, int field) { return on_field_exit(context, f, field); });
    form.on_refused(
        [&context](kit::Form& f, int field, const kit::Refused& why) { on_field_refused(context, f, field, why); });
}

int on_field_enter(SettingsFormContext& c, kit::Form& form, int field) {
    const ItemDescriptor* item = item_of(c, field);
    if (!item) return 0;
    // Taken out of the context before anything else, so the note is repeated on one entry at most
    // and does not follow the user through later fields.
    std::string step_note = std::move(c.step_note);
    c.step_note.clear();
    help_message(c, msg::BLANK_HELP_LINE);
    // The note of the field just left stays after this field's range.
    auto done = [&] {
        if (!step_note.empty()) show_step_note(c, step_note);
        return 0;
    };
    switch (item->kind & KIND_MASK) {
    case KIND_BITS:
    case KIND_ONE_OF_EIGHT:
    case KIND_BIT_LIST: {
        int row, col;
        const char* text = text::program_text(
            item->count > 1 ? msg::BIT_EDITOR_KEYS_BYTES : msg::BIT_EDITOR_KEYS_ONE_BYTE, &row, &col);
        kit::write_text(c.window, row, col, text, number_colour(c));
        return c.edit_bits ? c.edit_bits(form, field) : 0;
    }
    case KIND_OPTION: return c.choose_option ? c.choose_option(form, field) : 0;
    case KIND_REAL: {
        if (!choose_rule(c, *item, c.rules.real)) return done();
        const RealRule& r = *static_cast<const RealRule*>(c.rules.real);
        help_message(c, msg::RANGE_LEAD);
        if (item->kind & SPECIAL_ALLOWED) help_numbers(c, " %.2f , ", double(r.special));
        // A small minimum needs the third decimal: 0.125 is shown as 0.125, where two decimals
        // would lose its last digit. A minimum of 0 stays "0.00", and the maximum has two decimals
        // in both cases.
        if (r.min != 0 && r.min < 0.15f)
            help_numbers(c, "%.3f / %.2f", double(r.min), double(r.max));
        else
            help_numbers(c, "%.2f / %.2f", double(r.min), double(r.max));
        return done();
    }
    case KIND_LONG: {
        if (!choose_rule(c, *item, c.rules.long_rule)) return done();
        show_range(c, *static_cast<const LongRule*>(c.rules.long_rule), item->kind, " %d , ", " %d / %d");
        return done();
    }
    case KIND_WORD: {
        if (!choose_rule(c, *item, c.rules.word)) return done();
        show_range(c, *static_cast<const WordRule*>(c.rules.word), item->kind, " %d , ", " %d / %d");
        return done();
    }
    case KIND_BYTE: {
        if (!choose_rule(c, *item, c.rules.byte)) return done();
        show_range(c, *static_cast<const ByteRule*>(c.rules.byte), item->kind, " %d , ", " %d / %d");
        return done();
    }
    case KIND_TEXT: {
        if (!choose_rule(c, *item, c.rules.text)) return done();
        const TextRule& r = *static_cast<const TextRule*>(c.rules.text);
        // The full span 0 to 255 restricts nothing, so no range is shown and the line stays blank
        // unless a step note is waiting.
        if (r.min_char == 0 && r.max_char == 255) return done();
        help_message(c, msg::RANGE_LEAD);
        help_numbers(c, " %c / %c", r.min_char, r.max_char);
        return done();
    }
    default: return done();
    }
}

int on_field_exit(SettingsFormContext& c, kit::Form& form, int field) {
    const ItemDescriptor* item = item_of(c, field);
    if (!item) return 0;
    int result = exit_check(c, form, field, *item);
    // Marked after the check, because settling a number or padding a text can still change the
    // storage that the marks are worked out from. A refused value leaves the marks as they were.
    if (result == 1) mark_differences(c, form);
    return result;
}

void on_field_refused(SettingsFormContext& c, kit::Form&, int field, const kit::Refused& why) {
    // May be null, in which case note() writes its message without a range.
    const ItemDescriptor* item = item_of(c, field);
    switch (why.why) {
    case kit::Refusal::WholeNumber: note(c, msg::WHOLE_NUMBERS_ONLY, item); break;
    case kit::Refusal::RealNumber: note(c, msg::REAL_NUMBER_ONLY, item); break;
    case kit::Refusal::SecondPoint: note(c, msg::SECOND_POINT); break;
    case kit::Refusal::Full:
        note(c, msg::FIELD_FULL);
        // The sentence is built in three parts at the cursor, message, width and tail, so their
        // order must be kept.
        help_numbers(c, " %d ", why.width);
        kit::write_text(c.window, kit::AT_CURSOR, kit::AT_CURSOR, text::program_text(msg::FIELD_FULL_TAIL));
        break;
    case kit::Refusal::Digit: note(c, msg::DIGITS_ONLY); break;
    case kit::Refusal::Letter: note(c, msg::LETTERS_ONLY); break;
    case kit::Refusal::Unreadable: note(c, msg::UNREADABLE_VALUE, item); break;
    case kit::Refusal::AfterRefusal: note(c, msg::AFTER_REFUSAL); break;
    }
}

void mark_differences(const SettingsFormContext& c, kit::Form& form) {
    // With neither relay copies nor origins to compare against, or no group, the form's marks are
    // left untouched.
    if ((!c.copies && !c.origins) || !c.group) return;
    const std::vector<char> marks = value_marks(*c.group, c.model, c.copies, c.origins);
    for (size_t i = 0; i < c.items.size(); ++i) {
        const ItemDescriptor* item = c.items[i];
        if (!item || item->presence == 0) continue;
        // Marks are indexed by the item's place in the group, not by field: a field showing
        // items[4] takes marks[4] wherever it stands on the form. The subtraction requires the
        // item to be an element of this group's own array.
        size_t index = size_t(item - c.group->items);
        form.set_mark(int(i), index < marks.size() ? marks[index] : 0);
    }
}
