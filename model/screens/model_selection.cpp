/*
 * Settles which model the program works with and what that model offers. select_model reads the
 * model list, then takes the model from a popup list when offline, or asks for a relay number and
 * matches the identification the relay sends when online. Both ways give a 1-based position in the
 * list, 0 meaning no model, and leave the name in the ModelChoice. The menu selection is then read
 * from the database, which is still open, and offline the catalogue's default values are written
 * into the settings groups that selection names.
 */
#include "model/screens/model_selection.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "catalogue/records.h"
#include "catalogue/rule_for_model.h"
#include "catalogue/value_rules.h"
#include "kit/form.h"
#include "kit/list.h"
#include "kit/menu_look.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "model/model_database.h"
#include "protocol/failure_messages.h"
#include "protocol/line_description.h"
#include "protocol/operations.h"
#include "protocol/relay_number.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/exchange_window.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "text/catalog.h"
#include "text/shown_text.h"

namespace {

// Clearing the whole array and copying at most one character less than its size keeps the name
// NUL-terminated, with no rest of a longer earlier name behind it.
void set_selected_model(ModelChoice& model, const char* name) {
    std::memset(model.selected_model, 0, sizeof model.selected_model);
    std::memcpy(model.selected_model, name, strnlen(name, sizeof model.selected_model - 1));
}

}  // namespace

// Returns the 1-based position of the chosen name, or 0 when the list is left without a choice.
int choose_model_from_list(kit::WindowId top, const std::vector<ModelName>& names, char display_kind,
                           const std::vector<std::string>& descriptions) {
    int row, col;
    const char* help = text::program_text(msg::MODEL_LIST_HELP, &row, &col);
    kit::PopupList list;
    // The descriptions stand in a column of their own after the longest name.
    size_t widest = 0;
    for (const ModelName& m : names) widest = std::max(widest, strnlen(m.name, sizeof m.name));
    for (size_t i = 0; i < names.size(); ++i) {
        std::string entry(names[i].name, strnlen(names[i].name, sizeof names[i].name));
        if (i < descriptions.size() && !descriptions[i].empty()) {
            // Pads to the longest name plus two blanks: with a longest name of 15, a name of 12
            // characters is filled to 17 and its description starts there. Names without a
            // description are not padded.
            entry.resize(widest + 2, ' ');
            entry += text::screen_text(descriptions[i]);
        }
        list.add(entry, help);
    }
    list.set_place(5, 28);
    list.set_max_height(10);
    list.set_frame(kit::FRAME_DOUBLE);
    list.set_colours(menu_colours(display_kind));
    list.set_help_place(row, col);
    list.set_keys_hint(help_key_hint());
    list.set_help(help_key(help::MODEL_LIST));
    kit::set_label(top, kit::SIDE_TOP, 0, text::program_text(msg::MODEL_LIST_LABEL), 9);
    auto chosen = list.run();
    return chosen ? *chosen + 1 : 0;
}

// `number` is both the text first shown and the result. It changes only when the form is accepted,
// so after a cancelled form the caller still has the old text.
bool ask_relay_number(std::string& number, int message, const std::string& line) {
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, text::program_text(message), 2);
    kit::set_shadow(w, 6, 219, 7);
    if (!line.empty()) kit::write_text(w, 1, 4, std::string_view(line).substr(0, ERROR_TEXT_WIDTH - 2));
    char buffer[13] = {};
    // Copies at most 12 characters into 13 zeroed bytes, so the text stays terminated.
    std::strncpy(buffer, number.c_str(), 12);
    int prow, pcol, hrow, hcol;
    const char* prompt = text::program_text(msg::RELAY_NUMBER_PROMPT, &prow, &pcol);
    const char* hint = text::program_text(msg::DIALOG_HINT, &hrow, &hcol);
    kit::Form form(1, 1);
    form.define_field(0, kit::FieldType::Text, prow, pcol, kit::TextBuffer{buffer, sizeof buffer}, "XXXXXXXXXXXX", 12,
                      prompt);
    form.define_prompt(0, hrow, hcol, hint, 2);
    form.set_help(help_key(help::RELAY_NUMBER));
    int result = form.run(w);
    kit::hide_window(w);
    if (result != kit::FORM_ACCEPTED) return false;
    number = buffer;
    return true;
}

// Returns the 1-based position of the relay's model, or 0. `no_answer` separates the two kinds of
// 0: true means the exchange failed on the link or was stopped, and the caller may ask for another
// number; false means that asking again is not offered.
int identify_relay_model(ModelChoice& model, RelayContext& relay, bool* no_answer) {
    const std::vector<ModelName>& model_names = model.model_names;
    if (no_answer) *no_answer = false;
    GroupRecord* d = find_group('D', '*');
    if (!d) return 0;
    // The exchange window names the relay, the port, its device and speed.
    TransferReport report;
    TransferOptions options;
    options.report = &report;
    options.what = text::program_text(msg::IDENTIFYING);
    // "Relay 1, COM1 = /dev/ttyUSB0, 9600 bit/s" under "Identifying the relay", as the failure
    // names it.
    options.where = relay_and_line(relay, size_t(EXCHANGE_TEXT_WIDTH));
    if (!transfer_group(relay, *d, 'L', options)) {
        // Link failures are numbered upwards from RESULT_LINK, as in RESULT_LINK + LINK_NO_PORT,
        // so a greater result is one of them.
        if (no_answer) *no_answer = report.result > RESULT_LINK || report.result == RESULT_STOPPED;
        return 0;
    }
    // One byte more than the 24 copied keeps a terminating NUL after the text.
    char identification[25] = {};
    std::memcpy(identification, d->items[0].value, 24);
    // A match also fills selected_model, so the online way needs no set_selected_model.
    if (int chosen = match_identification(model_names, identification, model.selected_model)) return chosen;
    char text[128];
    // The model as the relay names it, shown with its control characters escaped.
    std::snprintf(text, sizeof text, " %s %s ", text::screen_text(relay_model_name(identification)).c_str(),
                  text::program_text(msg::MODEL_NOT_IN_DATABASE));
    // The relay did answer, so `no_answer` stays false and select_model gives up instead of asking
    // again.
    show_error(text);
    return 0;
}

// Writes the default of each item into the item's own value. Numeric kinds take it from the rule
// that rule_for_model finds for this model; the kinds with a list take it from the item's own
// option table. A numeric or list item without its rule or table keeps the value it has.
void apply_group_defaults(const GroupRecord& group, const char* model) {
    const GroupRecord* g = &group;
    for (int i = 0; i < g->item_count; ++i) {
        const ItemDescriptor& item = g->items[i];
        uint8_t* value = static_cast<uint8_t*>(item.value);
        const void* rule = rule_for_model(item, model);
        const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
        // The mask drops the bits of `kind` that do not tell the kind, which would otherwise match
        // no case.
        switch (item.kind & KIND_MASK) {
        case KIND_REAL:
            // memcpy writes exactly the width of the item, 4 bytes here and 2 for a word, and
            // needs no alignment of the value.
            if (rule) std::memcpy(value, &static_cast<const RealRule*>(rule)->default_value, 4);
            break;
        case KIND_LONG:
            if (rule) std::memcpy(value, &static_cast<const LongRule*>(rule)->default_value, 4);
            break;
        case KIND_WORD:
            if (rule) std::memcpy(value, &static_cast<const WordRule*>(rule)->default_value, 2);
            break;
        case KIND_BYTE:
            if (rule) *value = static_cast<const ByteRule*>(rule)->default_value;
            break;
        case KIND_BITS:
        case KIND_TEXTS:
        case KIND_BIT_LIST:
        case KIND_STATUS_BITS:
            // The first option is the default, stored as the low byte of its label.
            if (options) *value = uint8_t(options[0].label & 0xFF);
            break;
        case KIND_ONE_OF_EIGHT:
            // Both bytes are cleared, then at most one bit is set, in the first byte.
            std::memset(value, 0, 2);
            if (options)
                for (int k = 0; k < 8; ++k)
                    if (options[k].label != 0) {
                        *value = uint8_t(0x80 >> k);
                        break;
                    }
            break;
        case KIND_OPTION: *value = 1; break;
        default: break;
        }
    }
}

// Needs the menu selection and selected_model already filled in. Unlike find_group, which gives
// one record, this goes through the whole catalogue, up to the record with code 0, and sets every
// group of the entry's code and variant.
void apply_default_settings(const ModelChoice& model) {
    const CatalogueView& view = catalogue();
    for (const SelectionEntry& e : model.menu_selection.entries) {
        if (e.menu_kind != 'A' && e.menu_kind != 'a') continue;
        for (GroupRecord* g = view.groups; g && g->code != 0; ++g)
            if (g->code == e.group_code && g->variant == e.variant) apply_group_defaults(*g, model.selected_model);
    }
}

// False without a failure code means that no model was settled; a database failure is passed back
// for the caller to report.
SelectionResult select_model(ModelChoice& model, RelayContext& relay, RunMode run_mode, char display_kind,
                             char language) {
    std::vector<ModelName>& model_names = model.model_names;
    MenuSelection& menu_selection = model.menu_selection;
    constexpr SelectionResult NO_MEMORY{false, SelectionFailure::no_memory};
    ModelDatabase db;
    ModelList list;
    bool online = run_mode == MODE_MODEM || run_mode == MODE_DIRECT;
    if (SelectionFailure failure = read_model_list(db, MODEL_DATABASE, online, list, language);
        failure != SelectionFailure::none)
        return {false, failure};
    // An empty list is not a SelectionFailure, so it is reported here.
    if (list.names.empty()) {
        show_error(text::program_text(msg::MODEL_DATABASE_EMPTY));
        return false;
    }
    // The names now live in the ModelChoice, where the list and the identification read them;
    // `list` keeps the record runs that read_menu_selection is given.
    model_names = std::move(list.names);
    model.model_descriptions = std::move(list.descriptions);
    list.names.clear();

    int chosen = 0;
    if (run_mode == MODE_OFFLINE) {
        chosen = choose_model_from_list(kit::top_window(), model_names, display_kind, model.model_descriptions);
        if (chosen == 0) return false;
        // The position counts from 1, the vector from 0: choice 3 is model_names[2].
        set_selected_model(model, model_names[size_t(chosen) - 1].name);
    } else if (online) {
        // A number the line cannot address is refused with the reason and asked for again; Esc
        // counts as relay 0.
        std::string number = std::to_string(relay.relay_number);
        std::string line = relay.port_number
                               ? text::program_text(msg::PORT_WORD) + line_description(relay, ERROR_TEXT_WIDTH - 2 - 5)
                               : "";
        // A relay that does not answer on an open line may be asked again, under another number.
        // A port that did not open is tried again for each number, and says again why when it
        // still does not: no relay is blamed for it.
        bool line_open = relay.engine && relay.engine->port;
        // Left by a matched model, by relay number 0, or by an identification that failed for a
        // reason other than a missing answer. Each further turn starts with the number last
        // accepted in the form.
        for (;;) {
            long typed = 0;
            while (ask_relay_number(number, 35, line)) {
                typed = typed_relay_number(number);
                if (typed >= 0) break;
                size_t first = number.find_first_not_of(' '), last = number.find_last_not_of(' ');
                // The number is shown without the blanks around it.
                show_unreachable_relay(std::string_view(number).substr(first, last - first + 1));
                // Back to 0, so that Esc at the next form does not leave the negative value
                // behind.
                typed = 0;
            }
            relay.relay_number = uint16_t(typed);
            if (relay.relay_number == 0) return false;
            if (!line_open) {
                if (!relay.reopen_port) show_error(text::program_text(relay_error_message(RESULT_LINK + LINK_NO_PORT)));
                // Nothing is sent to a relay until the port is open; `continue` goes back to the
                // number form.
                if (!relay.reopen_port || !relay.reopen_port()) continue;
                line_open = true;
                // Built again, as the description may differ now that the port is open.
                line = text::program_text(msg::PORT_WORD) + line_description(relay, ERROR_TEXT_WIDTH - 2 - 5);
            }
            bool no_answer = false;
            chosen = identify_relay_model(model, relay, &no_answer);
            if (chosen != 0) break;
            if (!no_answer) return false;
        }
    } else {
        return false;  // mode 0, and modes that settle no model
    }

    // `chosen` is at least 1 here, since every way without a model has returned above.
    if (read_menu_selection(db, list, chosen, menu_selection) == SelectionFailure::no_memory) return NO_MEMORY;
    // Only offline: with a relay on the line the settings values are left as they are.
    if (run_mode == MODE_OFFLINE) apply_default_settings(model);
    return true;
}
