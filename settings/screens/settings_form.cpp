#include "settings/screens/settings_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "catalogue/rule_for_model.h"
#include "catalogue/value_rules.h"
#include "kit/choices.h"
#include "kit/list.h"
#include "kit/menu_look.h"
#include "kit/screen.h"
#include "message_names.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "settings/byte_conversions.h"
#include "settings/screens/field_callbacks.h"
#include "settings/screens/group_display.h"
#include "text/catalog.h"

namespace {

// A bit or option field waits for its dialog's feed; the text never holds more than this.
constexpr int BIT_FIELD_WIDTH = 8;

const ItemDescriptor* item_of(const SettingsFormContext& c, int field) {
    if (field < 0 || size_t(field) >= c.items.size()) return nullptr;
    return c.items[size_t(field)];
}

uint8_t first_byte(const ItemDescriptor& item) { return *static_cast<const uint8_t*>(item.value); }

// Number of decimal digits of |v| (1 for 0).
int decimal_digits(double v) {
    v = std::fabs(v);
    int n = 1;
    while (v >= 10 && n < 20) {
        v /= 10;
        ++n;
    }
    return n;
}

// The width of a real field: integer part of |log10 |max|| plus 4, one more for a third decimal
// when min is at most 0.2. A max of 0 counts as one integer digit.
int real_width(const RealRule& r) {
    double m = std::fabs(double(r.max));
    int whole = m > 0 ? int(std::fabs(std::log10(m))) : 0;
    int w = whole + 4;
    if (r.min <= 0.2f) ++w;
    if (r.min < 0) ++w;  // room for the sign of a negative limit
    return std::min(w, 20);
}

template <typename Rule>
int integer_width(const Rule& r) {
    int w = decimal_digits(double(r.max));
    if (r.min < 0) w = std::max(w, decimal_digits(double(r.min)) + 1);  // and its sign
    return w;
}

// The rule whose limits size the field: the model's variant, else the item's first record.
const void* sizing_rule(const ItemDescriptor& item, const char* model) {
    const void* r = rule_for_model(item, model);
    return r ? r : item.rule;
}

// A display-only rule (no validator) is never edited on the form.
bool editable(const ItemDescriptor& item, const void* rule) {
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: return rule && static_cast<const RealRule*>(rule)->validator;
    case KIND_LONG: return rule && static_cast<const LongRule*>(rule)->validator;
    case KIND_WORD: return rule && static_cast<const WordRule*>(rule)->validator;
    case KIND_BYTE: return rule && static_cast<const ByteRule*>(rule)->validator;
    default: return true;
    }
}

// The widest text the field of an option item can be handed.
int option_width(const ItemDescriptor& item) {
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    size_t widest = 1;
    if (!options) return int(widest);
    int n = (item.kind & KIND_MASK) == KIND_OPTION ? option_list_length(options) : 8;
    for (int k = 0; k < n; ++k) {
        if (options[k].label == 0) continue;
        const char* label = text::device_text(options[k].label);
        size_t len = (item.kind & KIND_MASK) == KIND_OPTION ? std::strlen(label) : option_field_text(label).size();
        widest = std::max(widest, len);
    }
    return int(std::min(widest, size_t(OPTION_SLOT_SIZE - 1)));
}

// A dialog's text as its field can take it, since the field refuses what would not fit: no
// trailing blanks, at most the field's width (a bit field's is 8).
std::string fit_to_field(const ItemDescriptor& item, std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    unsigned kind = item.kind & KIND_MASK;
    size_t width = size_t(kind == KIND_ONE_OF_EIGHT || kind == KIND_OPTION ? option_width(item) : BIT_FIELD_WIDTH);
    if (text.size() > width) text.resize(width);
    return text;
}

void copy_to_slot(char* slot, std::string_view text) {
    size_t n = std::min(text.size(), size_t(OPTION_SLOT_SIZE - 1));
    std::memcpy(slot, text.data(), n);
    slot[n] = 0;
}

// The yes/no characters of the bit editor and the settings form: "1" sets, "0" clears.
void bit_characters() {
    kit::form_style().yes_chars = "1";
    kit::form_style().no_chars = "0";
}

kit::KeyFeeder feeder_of(std::vector<int> keys) {
    auto queue = std::make_shared<std::vector<int>>(std::move(keys));
    auto next = std::make_shared<size_t>(0);
    return [queue, next]() -> std::optional<int> {
        if (*next >= queue->size()) return std::nullopt;
        return (*queue)[(*next)++];
    };
}

// The bit editor for an item of several bytes: a yes/no list of all their bits.
int edit_bit_list(const ItemDescriptor& item, kit::WindowId window, char display_kind, std::string& text) {
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    uint8_t* bytes = static_cast<uint8_t*>(item.value);
    size_t n = size_t(item.count) * 8;
    std::string bit_text;
    std::vector<int16_t> values(n);
    std::vector<int16_t*> pointers;
    for (size_t i = 0; i < item.count; ++i) {
        char t[BYTE_TEXT_SIZE];
        byte_to_bit_text(bytes[i], t);
        bit_text += t;
    }
    for (size_t k = 0; k < n; ++k) {
        values[k] = bit_text[k] == '1' ? 1 : 0;
        pointers.push_back(&values[k]);
    }
    // The label of the entry under the cursor, on row 11, over a blanked line.
    int inner = std::max(0, kit::window_cols(window) - 2);
    auto moved = [&](int k) {
        std::string blank = text::program_text(msg::BLANK_HELP_LINE);
        if (int(blank.size()) > inner) blank.resize(size_t(inner));
        kit::write_text(window, 11, 1, blank, 9);
        if (options) kit::write_text(window, 11, 2, text::device_text(options[k].label), value_colour(display_kind));
    };
    kit::Form bits(1, 0);
    kit::define_yes_no_list(bits, 0, 2, 40, pointers, kit::YES_NO_VISIBLE, moved);
    bits.set_help(help_key(help::BIT_EDITOR));
    int result = bits.run(window);
    kit::hide_window(window);
    if (result != kit::FORM_ACCEPTED) {
        text = bit_text.substr(0, 8);
        return 1;
    }
    for (size_t i = 0; i < item.count; ++i) {
        unsigned b = 0;
        for (size_t k = 0; k < 8; ++k) b |= unsigned(values[8 * i + k] != 0) << (7 - k);
        bytes[i] = uint8_t(b);
    }
    for (size_t k = 0; k < 8; ++k) text.push_back(values[k] ? '1' : '0');
    return 0;
}

// The bit editor for an item of one byte: a group of buttons, one per labelled entry.
int edit_bit_buttons(const ItemDescriptor& item, kit::WindowId window, std::string& text) {
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    uint8_t* byte = static_cast<uint8_t*>(item.value);
    unsigned kind = item.kind & KIND_MASK;
    uint8_t shown = *byte;
    // A one-of-eight value with several bits set is no choice: no button stands chosen.
    if (kind == KIND_ONE_OF_EIGHT && !single_bit_or_zero(shown)) shown = 0;
    std::array<int16_t, 8> values{};
    std::vector<kit::Button> buttons;
    for (int k = 0; k < 8; ++k) {
        values[size_t(k)] = (shown >> (7 - k)) & 1;
        if (!options || options[k].label == 0) continue;
        int row, col;
        const char* label = text::device_text(options[k].label, &row, &col);
        // The button's marker takes the four cells before its label.
        buttons.push_back(kit::Button{row, std::max(0, col - 4), label, &values[size_t(k)]});
    }
    kit::Form form(1, 1);
    kit::define_button_group(form, 0,
                             kind == KIND_BIT_LIST ? kit::ButtonMode::Independent : kit::ButtonMode::OneOfEight,
                             std::move(buttons));
    int row, col;
    // The dialog's own keys: its Esc keeps the value as it was (the form's row says what the form's does).
    const char* keys_text = text::program_text(msg::DIALOG_KEYS, &row, &col);
    form.define_prompt(0, row / 2, col, keys_text, 19);
    form.set_help(help_key(help::BIT_EDITOR));
    int result = form.run(window);
    kit::hide_window(window);
    bool confirmed = result == kit::FORM_ACCEPTED;
    if (confirmed) {
        unsigned b = 0;
        for (int k = 0; k < 8; ++k) b |= unsigned(values[size_t(k)] != 0) << (7 - k);
        *byte = uint8_t(b);
    }
    if (kind == KIND_ONE_OF_EIGHT) {
        text = option_text_before_bracket(current_option_text(item));
    } else {
        char t[BYTE_TEXT_SIZE];
        byte_to_bit_text(*byte, t);
        text = t;
    }
    return confirmed ? 0 : 1;
}

}  // namespace

std::string option_field_text(std::string_view label) {
    size_t bracket = label.find('[');
    if (bracket == std::string_view::npos) return std::string(label);
    size_t end = 0;  // one past the last non-blank before the bracket
    for (size_t i = 0; i < bracket; ++i)
        if (label[i] != ' ') end = i + 1;
    return std::string(label.substr(0, std::min(label.size(), end + 1)));
}

std::string current_option_text(const ItemDescriptor& item) {
    const OptionEntry* entry = option_entry(value_shape(item), first_byte(item));
    return entry ? text::device_text(entry->label) : std::string();
}

kit::KeyFeeder bits_feeder(std::string_view text) {
    std::vector<int> keys{kit::keys::CLEAR_FIELD};
    for (unsigned char c : text) keys.push_back(c);
    keys.push_back(kit::keys::DOWN);
    return feeder_of(std::move(keys));
}

kit::KeyFeeder option_feeder(std::string_view text) {
    std::vector<int> keys;
    for (unsigned char c : text) keys.push_back(c);
    keys.push_back(kit::keys::CTRL_RIGHT);
    return feeder_of(std::move(keys));
}

int edit_bits(const SettingsFormContext& context, kit::Form& form, int field) {
    const ItemDescriptor* item = item_of(context, field);
    if (!item) return 1;
    char display_kind = context.display_kind;
    bit_characters();
    std::string text;
    try {
        kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "botones.win"));
        // The catalogue pads labels to line values up on the form; the frame takes the words alone.
        std::string title = text::device_text(item->label);
        while (!title.empty() && title.back() == ' ') title.pop_back();
        kit::set_label(window, kit::SIDE_TOP, 0, title, 1);
        // Confirmed or left with Esc, the field gets the value's text (the editors say which).
        if (item->count > 1)
            edit_bit_list(*item, window, display_kind, text);
        else
            edit_bit_buttons(*item, window, text);
    } catch (const std::bad_alloc&) {
        show_error(text::program_text(msg::NO_MEMORY));
        return 1;
    }
    // The field takes the text as if typed: the new value, or on Esc the value as it was, and the
    // cursor goes on; Esc closes the editor alone, not the form.
    form.set_key_source(bits_feeder(fit_to_field(*item, text)));
    return 0;
}

int choose_option(const SettingsFormContext& c, kit::Form& form, int field) {
    const ItemDescriptor* item = item_of(c, field);
    if (!item) return 1;
    const OptionEntry* options = static_cast<const OptionEntry*>(item->rule);
    int row, col;
    const char* label = text::device_text(item->label, &row, &col);
    int label_length = int(std::strlen(label));
    // The field being chosen: its label stands out while the list is open.
    kit::paint(c.window, row, col, label_length, 28);

    kit::PopupList list;
    int n = option_list_length(options);
    for (int k = 0; k < n; ++k) list.add(text::device_text(options[k].label), label);
    if (list.size() == 0) return 1;
    int screen_row = row, screen_col = col, height, width, first_col, first_row;
    if (kit::get_visible_part(c.window, screen_row, screen_col, height, width, first_col, first_row)) {
        screen_row += row - first_row;
        screen_col += col - first_col;
    }
    list.set_place(screen_row - 1, screen_col + label_length);
    list.set_max_height(15);
    list.set_colours(menu_colours(c.display_kind));
    list.set_help_place(24, 2);
    list.set_keys_hint(help_key_hint());
    list.set_help(help_key(help::OPTION_LIST));
    list.preselect_text(current_option_text(*item));
    std::optional<int> chosen = list.run();
    // Esc closes the list alone: the value stays as it was and the cursor goes on, as after a choice.
    if (!chosen) {
        form.set_key_source(option_feeder(fit_to_field(*item, current_option_text(*item))));
        return 0;
    }
    *static_cast<uint8_t*>(item->value) = uint8_t(*chosen);
    form.set_key_source(option_feeder(fit_to_field(*item, text::device_text(options[*chosen].label))));
    return 0;
}

int edit_settings_group(GroupRecord& group, const char* model, char display_kind, const RelayCopies* copies,
                        const ValueOrigins* origins) {
    int field_colour = value_colour(display_kind);
    bit_characters();

    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "entrada.win"));
    print_title(window, 0);
    kit::set_label(window, kit::SIDE_TOP, kit::LABEL_CENTRED, text::device_text(group.title), 9);

    kit::FormStyle& style = kit::form_style();
    style.prompt_colour = 9;
    style.field_colour = field_colour;
    style.blank_colour = 33;
    style.next_field_key = kit::keys::DOWN;
    style.previous_field_key = kit::keys::UP;

    size_t n = group.item_count;
    SettingsFormContext context;
    std::vector<uint16_t> byte_copies;
    std::vector<std::array<char, BYTE_TEXT_SIZE>> texts;
    std::vector<std::array<char, OPTION_SLOT_SIZE>> option_slots;
    std::unique_ptr<kit::Form> form;
    try {
        context.items.assign(n, nullptr);
        for (size_t i = 0; i < n; ++i) {
            const ItemDescriptor& item = group.items[i];
            if (item.form_position >= 0 && size_t(item.form_position) < n)
                context.items[size_t(item.form_position)] = &item;
        }
        byte_copies.assign(n, 0);
        texts.assign(n, {});
        option_slots.assign(n, {});
        context.byte_copies.assign(n, nullptr);
        context.texts.assign(n, nullptr);
        form = std::make_unique<kit::Form>(int(n), 4);
    } catch (const std::bad_alloc&) {
        window.reset();
        show_error(text::program_text(msg::NO_MEMORY));
        return 0;
    }
    context.window = window;
    context.model = model;
    context.display_kind = display_kind;
    context.group = &group;
    context.copies = copies;
    context.origins = origins;
    context.edit_bits = [&context](kit::Form& f, int field) { return edit_bits(context, f, field); };
    context.choose_option = [&context](kit::Form& f, int field) { return choose_option(context, f, field); };

    for (size_t i = 0; i < n; ++i) {
        const ItemDescriptor* item = context.items[i];
        if (!item) continue;
        int f = int(i), row, col;
        const char* prompt = text::device_text(item->label, &row, &col);
        const void* rule = sizing_rule(*item, model);
        switch (item->kind & KIND_MASK) {
        case KIND_REAL: {
            const RealRule* r = static_cast<const RealRule*>(rule);
            int width = r ? real_width(*r) : 6;
            const char* picture = (r && r->min <= 0.2f) ? "%.3f" : "%.2f";
            form->define_field(f, kit::FieldType::Float, row, col, static_cast<float*>(item->value), picture, width,
                               prompt);
            break;
        }
        case KIND_LONG: {
            int width = rule ? integer_width(*static_cast<const LongRule*>(rule)) : 11;
            form->define_field(f, kit::FieldType::Int32, row, col, static_cast<int32_t*>(item->value), "", width,
                               prompt);
            break;
        }
        case KIND_WORD: {
            int width = rule ? integer_width(*static_cast<const WordRule*>(rule)) : 6;
            form->define_field(f, kit::FieldType::Int16, row, col, static_cast<int16_t*>(item->value), "", width,
                               prompt);
            break;
        }
        case KIND_BYTE: {
            byte_copies[i] = first_byte(*item);
            context.byte_copies[i] = &byte_copies[i];
            int width = rule ? integer_width(*static_cast<const ByteRule*>(rule)) : 3;
            form->define_field(f, kit::FieldType::Int16, row, col, &byte_copies[i], "", width, prompt);
            break;
        }
        case KIND_TEXT: {
            kit::TextBuffer text{static_cast<char*>(item->value), std::max<size_t>(1, item->count)};
            if (item->count <= 1)
                form->define_field(f, kit::FieldType::Char, row, col, text, "", 1, prompt);
            else
                form->define_field(f, kit::FieldType::Text, row, col, text, "", item->count, prompt);
            break;
        }
        case KIND_DATE:
        case KIND_TIME: {
            bool date = (item->kind & KIND_MASK) == KIND_DATE;
            const uint8_t* bytes = static_cast<const uint8_t*>(item->value);
            uint8_t three[3] = {bytes[0], item->count > 1 ? bytes[1] : uint8_t(0),
                                item->count > 2 ? bytes[2] : uint8_t(0)};
            // A time field's text carries the colons its check looks for.
            if (date)
                format_date3(three, texts[i].data());
            else
                format_time3(three, texts[i].data());
            context.texts[i] = texts[i].data();
            form->define_field(f, date ? kit::FieldType::Date : kit::FieldType::Time, row, col,
                               kit::TextBuffer{texts[i].data(), texts[i].size()}, "", 8, prompt);
            break;
        }
        case KIND_BITS:
        case KIND_BIT_LIST:
            byte_to_bit_text(first_byte(*item), texts[i].data());
            form->define_field(f, kit::FieldType::Text, row, col, kit::TextBuffer{texts[i].data(), texts[i].size()}, "",
                               BIT_FIELD_WIDTH, prompt);
            break;
        case KIND_ONE_OF_EIGHT:
        case KIND_OPTION: {
            std::string current = current_option_text(*item);
            copy_to_slot(option_slots[i].data(),
                         (item->kind & KIND_MASK) == KIND_ONE_OF_EIGHT ? option_field_text(current) : current);
            form->define_field(f, kit::FieldType::Text, row, col,
                               kit::TextBuffer{option_slots[i].data(), option_slots[i].size()}, "", option_width(*item),
                               prompt);
            break;
        }
        default: break;  // no settings item has another kind: the slot stays unreachable
        }
        if (!editable(*item, rule)) form->protect_field(f, false);
    }
    form->define_prompt(1, 0, 2, model ? model : "", 9);
    int row, col;
    const char* keys_text = text::program_text(msg::FORM_KEYS, &row, &col);
    form->define_prompt(0, row, col, keys_text, display_kind == 'C' ? 18 : 9);
    form->set_help(help_key(help::SETTINGS_FORM));
    // After a refused key, the way on stands over the keys row until the field is corrected.
    std::string hint = text::program_text(msg::REFUSAL_HINT, &row, &col);
    // The whole row to the frame: it covers the legend that stands after the keys.
    hint.resize(size_t(std::max(int(hint.size()), kit::window_cols(window) - 2 - col)), ' ');
    form->set_refusal_hint(row, col, hint, display_kind == 'C' ? 18 : 9);
    // What the marks mean, when the form marks values not yet on the relay.
    if (copies) {
        const char* legend = text::program_text(msg::NOT_ON_RELAY_LEGEND, &row, &col);
        form->define_prompt(2, row, col, legend, 9);
    }
    std::vector<char> marks = value_marks(group, model, nullptr, origins);
    if (std::any_of(marks.begin(), marks.end(), [](char m) { return m != 0; })) {
        const char* legend = text::program_text(msg::UNKNOWN_AND_RULE_LEGEND, &row, &col);
        form->define_prompt(3, row, col, legend, 9);
    }
    install_field_callbacks(*form, context);
    for (size_t i = 0; i < n; ++i)
        if (context.items[i] && context.items[i]->presence == 0) form->protect_field(int(i), true);
    mark_differences(context, *form);

    int result = form->run(window);
    kit::hide_window(window);
    window.reset();
    bool accepted = result == kit::FORM_ACCEPTED;
    if (accepted)
        for (size_t i = 0; i < n; ++i) {
            const ItemDescriptor* item = context.items[i];
            if (!item) continue;
            uint8_t* bytes = static_cast<uint8_t*>(item->value);
            switch (item->kind & KIND_MASK) {
            case KIND_BYTE: bytes[0] = uint8_t(byte_copies[i]); break;
            case KIND_DATE:
            case KIND_TIME: {
                uint8_t three[3];
                parse_date3(texts[i].data(), three);
                std::memcpy(bytes, three, std::min<size_t>(3, std::max<size_t>(1, item->count)));
                break;
            }
            default: break;
            }
        }
    return accepted ? 1 : 0;
}
