/*
 * Turns the chosen model's selection entries into a menu bar and opens the screen behind each
 * choice. run_main_menu puts up the background first, since MainMenu::build prints on the window
 * on top. build then fills the bar and, for each kind, a list pairing a bar id with an index into
 * a catalogue table. MainMenu::run takes the id the bar returns, looks it up kind by kind and
 * hands the record found to the matching callback. Item ids come from one counter, so an id
 * belongs to one list at most.
 */
#include "app/main_menu.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "kit/window.h"
#include "message_names.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

constexpr int BAR_SPACING = 5;
constexpr int MODEL_COLOUR = 9;

// `upper` must be a capital letter. The sum gives its small form, as 67 - 65 + 97 = 99 turns 'C'
// into 'c', so an entry's kind counts in either case.
bool is_kind(char kind, char upper) { return kind == upper || kind == char(upper - 'A' + 'a'); }

// Index of the first group record with the entry's code and variant.
std::optional<size_t> group_index(const SelectionEntry& e) {
    const GroupRecord* groups = catalogue().groups;
    // A record with code 0 ends the table and a null table counts as empty. An entry that matches
    // no record gives nullopt, and build then adds no item for it.
    for (size_t i = 0; groups && groups[i].code != 0; ++i)
        if (groups[i].code == e.group_code && groups[i].variant == e.variant) return i;
    return std::nullopt;
}

}  // namespace

void MainMenu::add_group_item(int head, std::vector<Item>& list, size_t index, bool r_texts) {
    const GroupRecord& g = catalogue().groups[index];
    int title = g.title;
    // Texts go in pairs, so a group in state 'R' takes the pair after its usual one: title 120
    // shows texts 122 and 123 instead of 120 and 121.
    if (r_texts && g.state == 'R') title += 2;
    int id = next_id_++;
    bar_.add_item(head, id, text::device_text(title), text::device_text(title + 1));
    list.push_back({id, index});
}

bool MainMenu::build(const RunState& run) {
    const std::vector<SelectionEntry>& entries = run.model.menu_selection.entries;
    const MenuSelection& counts = run.model.menu_selection;
    try {
        // The counts only set room aside: the lists are filled from the entries and still grow if
        // there are more.
        settings_.reserve(size_t(counts.settings) + 1);
        curves_.reserve(size_t(counts.curves) + 1);
        measurements_.reserve(size_t(counts.measurements) + 1);
        information_.reserve(size_t(counts.information) + 1);
        commands_.reserve(size_t(counts.commands) + 1);

        // A head's message number is also its bar id, so heads share one range of ids with the
        // items, which count up from 1000.
        for (int head : {msg::MAIN_SETTINGS, msg::MAIN_COMMANDS, msg::MAIN_INFORMATION, msg::MAIN_MEASUREMENTS})
            bar_.add_pulldown(head, text::program_text(head), text::program_text(head + 1));

        const CatalogueView& view = catalogue();
        for (size_t i = 0; i < entries.size(); ++i) {
            const SelectionEntry& e = entries[i];
            char kind = e.menu_kind;
            if (is_kind(kind, 'A')) {
                if (auto g = group_index(e)) add_group_item(msg::MAIN_SETTINGS, settings_, *g, true);
            } else if (is_kind(kind, 'C')) {
                // Curves stand in the settings pull-down but keep a list of their own, so that run
                // opens the curve screen for them and the offline step can disable them one by
                // one.
                if (auto g = group_index(e)) add_group_item(msg::MAIN_SETTINGS, curves_, *g, true);
            } else if (is_kind(kind, 'D')) {
                if (auto g = group_index(e)) add_group_item(msg::MAIN_MEASUREMENTS, measurements_, *g, false);
            } else if (is_kind(kind, 'I')) {
                // Several entries of one code and variant name the matching records in turn.
                int order = e.order;
                // `order` counts down over the matching records: with order 2 the first two are
                // passed over and the third becomes the item. When fewer match, the entry adds
                // nothing.
                for (size_t k = 0; view.info && view.info[k].code != 0; ++k) {
                    const InfoRecord& r = view.info[k];
                    if (r.code != e.group_code || r.variant != e.variant) continue;
                    if (order == 0) {
                        int id = next_id_++;
                        bar_.add_item(msg::MAIN_INFORMATION, id, text::device_text(r.title),
                                      text::device_text(r.title + 1));
                        information_.push_back({id, k});
                        break;
                    }
                    --order;
                }
            } else if (is_kind(kind, 'O')) {
                // One pass over the command table: every record matching the current entry is an
                // item; after each match but the first, the next entry of the selection becomes
                // the current one. The entries so taken stand for those further records (the
                // selection holds one entry per command item), so the selection goes on after the
                // last of them rather than matching the same records again.
                size_t current = i;
                // With entries 4, 5 and 6 alike and three matching records, the first match leaves
                // `current` at 4, the second moves it to 5 and the third to 6, so the selection
                // goes on at entry 7.
                int matches = 0;
                for (size_t k = 0; view.commands && view.commands[k].code != 0 && current < entries.size(); ++k) {
                    const CommandRecord& c = view.commands[k];
                    const SelectionEntry& now = entries[current];
                    if (c.code != now.group_code || c.variant != now.variant) continue;
                    int id = next_id_++;
                    bar_.add_item(msg::MAIN_COMMANDS, id, text::device_text(c.title), text::device_text(c.title + 1));
                    commands_.push_back({id, k});
                    if (++matches > 1) ++current;
                }
                // `current` may have reached entries.size() here; the outer loop's own increment
                // then goes one further and its test still ends it.
                i = current;
            }
        }
        // The journal of the writes to the relay in hand, last of the Information items.
        if (run.journal) {
            // Without a journal the id stays -1, which no item is given.
            journal_id_ = next_id_++;
            bar_.add_item(msg::MAIN_INFORMATION, journal_id_, text::program_text(msg::JOURNAL_ITEM),
                          text::program_text(msg::JOURNAL_ITEM + 1));
        }
        bar_.add_entry(msg::MAIN_EXIT, text::program_text(msg::MAIN_EXIT), text::program_text(msg::MAIN_EXIT + 1));
    } catch (const std::bad_alloc&) {
        // Whatever was added before memory ran out stays in the bar, so a menu whose build
        // returned false must not be run.
        show_error(text::program_text(msg::NO_MEMORY));
        return false;
    }

    int row, col;
    text::program_text(msg::MAIN_HELP_PLACE, &row, &col);
    bar_.set_help_place(row + 2, col);
    bar_.set_spacing(BAR_SPACING);
    bar_.set_colours(menu_colours(run.config.display_kind));
    bar_.set_help(help_key(help::MAIN_MENU));
    bar_.set_keys_hint(help_key_hint());
    // The whole array is copied, so selected_model must be at least as long as model_. The last
    // byte is then set to zero, which ends even a name that fills the array.
    std::memcpy(model_, run.model.selected_model, sizeof model_);
    model_[sizeof model_ - 1] = '\0';
    print_coloured(kit::top_window(), 1, 3, MODEL_COLOUR, " %s ", model_);
    // A pull-down with nothing for this model cannot be opened, and says so on the help line.
    for (auto [head, note] :
         {std::pair{msg::MAIN_COMMANDS, msg::NO_COMMANDS}, std::pair{msg::MAIN_INFORMATION, msg::NO_INFORMATION},
          std::pair{msg::MAIN_MEASUREMENTS, msg::NO_MEASUREMENTS}})
        if (bar_.texts(head).empty()) {
            bar_.set_enabled(head, false);
            bar_.set_help_text(head, text::program_text(note));
        }
    // Offline there is no relay: what needs one cannot be chosen, and its hot key says why.
    if (run.run_mode == MODE_OFFLINE) {
        // This has to follow the step for empty pull-downs: only what is still enabled is changed,
        // so an empty one keeps its own note instead of the offline one.
        std::vector<int> needing_relay = {msg::MAIN_MEASUREMENTS, msg::MAIN_COMMANDS};
        for (const Item& c : curves_) needing_relay.push_back(c.id);
        for (int id : needing_relay)
            if (bar_.is_enabled(id)) {
                bar_.set_enabled(id, false);
                bar_.set_help_text(id, text::program_text(msg::OFFLINE_NO_RELAY));
            }
    }
    return true;
}

std::optional<size_t> MainMenu::find(const std::vector<Item>& list, int id) {
    for (const Item& item : list)
        if (item.id == id) return item.record;
    return std::nullopt;
}

// The pointer leads into the catalogue's own table, not to a copy, so what a screen changes
// through it is changed for the whole program.
GroupRecord* MainMenu::settings_group(int id) const {
    auto k = find(settings_, id);
    return k ? &catalogue().groups[*k] : nullptr;
}
GroupRecord* MainMenu::curve_group(int id) const {
    auto k = find(curves_, id);
    return k ? &catalogue().groups[*k] : nullptr;
}
GroupRecord* MainMenu::measurement_group(int id) const {
    auto k = find(measurements_, id);
    return k ? &catalogue().groups[*k] : nullptr;
}
InfoRecord* MainMenu::information_record(int id) const {
    auto k = find(information_, id);
    return k ? &catalogue().info[*k] : nullptr;
}
CommandRecord* MainMenu::command_record(int id) const {
    auto k = find(commands_, id);
    return k ? &catalogue().commands[*k] : nullptr;
}

void MainMenu::run(const MainMenuScreens& screens) {
    for (;;) {
        std::optional<int> chosen = bar_.run();
        // Leaving the bar without a choice is treated like the exit item. With no may_leave
        // callback the loop ends at once; a refusal runs the same bar again.
        if (!chosen || *chosen == msg::MAIN_EXIT) {
            if (!screens.may_leave || screens.may_leave()) return;
            continue;
        }
        int id = *chosen;
        if (GroupRecord* g = settings_group(id)) {
            if (screens.settings) screens.settings(*g);
        } else if (GroupRecord* c = curve_group(id)) {
            if (screens.curves) screens.curves(*c);
        } else if (GroupRecord* m = measurement_group(id)) {
            if (screens.measurements) screens.measurements(*m);
        } else if (InfoRecord* r = information_record(id)) {
            // The window is opened only when there is a callback to fill it, and it stands until
            // that callback returns.
            if (screens.information) {
                // The information screens stand in a full-screen window of their own, headed by
                // the product title and the kind of screen with the model.
                kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
                kit::remove_frame(window);
                print_title(window, 0);
                print_at(window, 0, 2, " %s : %s ", text::program_text(msg::MAIN_INFORMATION), model_);
                screens.information(*r);
            }
        } else if (CommandRecord* k = command_record(id)) {
            if (screens.command) screens.command(*k);
        } else if (id == journal_id_ && screens.journal) {
            screens.journal();
        }
    }
}

// S and Y are both taken as yes whatever the language of the texts; every other key means no.
bool ask_to_leave() {
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, std::string(" ") + text::program_text(msg::MAIN_EXIT) + " ", 2);
    kit::write_text(w, 3, 5, text::program_text(msg::LEAVE_QUESTION), 13);
    int key = answer_key(help::QUESTION);
    kit::hide_window(w);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}

bool run_main_menu(RunState& run, const MainMenuScreens& screens) {
    kit::OwnedWindow background(open_library_window(WINDOW_LIBRARY, "vacia.win"));
    print_title(background, 1);
    {
        // The menu must have ended before the selection is freed, because the settings and leaving
        // screens read menu_selection again each time they are called.
        MainMenu menu;
        if (menu.build(run)) menu.run(screens);
    }
    // Leaving frees what the model selection left.
    run.model.menu_selection = MenuSelection{};
    run.model.model_names.clear();
    // clear() alone keeps the vector's storage; this asks for it to be given back.
    run.model.model_names.shrink_to_fit();
    run.model.model_descriptions.clear();
    // A menu that could not be built also ends here, so the result does not tell the two cases
    // apart.
    return false;
}
