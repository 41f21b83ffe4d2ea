/*
 * Runs the menu loop of one settings group. settings_menu builds the bar, disables the entries
 * that cannot apply, reads the group from the relay when there is one, then alternates between
 * drawing the values and carrying out the chosen entry. The actions work directly on the group or
 * on context.groups, and the redraw at the top of the loop shows what they left.
 */
#include "settings/settings_menu.h"

#include <cstring>
#include <optional>
#include <string>

#include "kit/menu.h"
#include "kit/window.h"
#include "relay/relay_operations.h"
#include "settings/group_display.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "settings/settings_form.h"
#include "text/catalog.h"

namespace {

constexpr int HELP_PLACE_MESSAGE = 20;
constexpr int BAR_SPACING = 6;
constexpr int CHOOSE_FILE_ROW = 6;
constexpr int CHOOSE_FILE_COLUMN = 34;
constexpr int FILE_NAME_MESSAGE = 38;
// Families from this number on have no active settings group to change to.
constexpr uint16_t FIRST_FAMILY_WITHOUT_SWAP = 8;

// The message number is also the entry's identifier, which bar.run hands back for the switch. A
// new entry therefore needs two consecutive messages, its text and its help line, as 354 and 355
// for SETTINGS_EDIT.
void add(kit::MenuBar& bar, int message, bool pulldown) {
    if (pulldown) bar.add_pulldown(message, text::program_text(message), text::program_text(message + 1));
    else bar.add_entry(message, text::program_text(message), text::program_text(message + 1));
}

void add_item(kit::MenuBar& bar, int head, int message) {
    bar.add_item(head, message, text::program_text(message), text::program_text(message + 1));
}

}  // namespace

// The bar sits in "barrmenu.win" as the window's own menu line: the values the group display
// draws begin on the fourth row, and a bar framed in the kit's default place would cover them.
int settings_menu(SettingsMenuContext& context, GroupRecord& group) {
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
    print_title(window, 0);

    kit::MenuBar bar;
    add(bar, SETTINGS_EDIT, false);
    add(bar, SETTINGS_FILE, true);
    add_item(bar, SETTINGS_FILE, SETTINGS_LOAD);
    add_item(bar, SETTINGS_FILE, SETTINGS_SAVE);
    add(bar, SETTINGS_RELAY, true);
    add_item(bar, SETTINGS_RELAY, SETTINGS_READ);
    add_item(bar, SETTINGS_RELAY, SETTINGS_WRITE);
    add(bar, SETTINGS_ACTIVATE, false);
    add(bar, SETTINGS_BACK, false);

    int row, col;
    // Message 20 is fetched only for its screen position; the help line goes two rows below it.
    text::program_text(HELP_PLACE_MESSAGE, &row, &col);
    bar.set_help_place(row + 2, col);
    bar.set_spacing(BAR_SPACING);
    bar.set_colours(menu_colours(context.display_kind));
    bar.set_menu_line(true);
    bar.set_place(SETTINGS_BAR_ROW, 2);

    // Any one of the three conditions disables the entry; family 7 still has it, family 8 does
    // not.
    if (group.state == 'A' || context.offline || DEVICE_FAMILY >= FIRST_FAMILY_WITHOUT_SWAP)
        bar.set_enabled(SETTINGS_ACTIVATE, false);
    // The first read comes before the loop so that the first display already shows its result. The
    // menu opens even when that read fails.
    if (context.offline) bar.set_enabled(SETTINGS_RELAY, false);
    else if (context.relay) transfer_group(*context.relay, group, 'L');  // a failure has its message

    GroupDisplay display;
    for (;;) {
        display.show(group, window, context.model, context.display_kind);
        std::optional<int> chosen = bar.run();
        // An empty choice leaves just as the back entry does. This break ends the loop, while
        // those inside the switch only lead to the next redraw.
        if (!chosen || *chosen == SETTINGS_BACK) break;
        switch (*chosen) {
        case SETTINGS_EDIT: edit_settings_group(group, context.model, context.display_kind); break;
        case SETTINGS_LOAD:
            if (!context.files) break;
            if (std::optional<std::string> name = choose_file(SETTINGS_PATTERN, CHOOSE_FILE_ROW, CHOOSE_FILE_COLUMN)) {
                // Cleared first so that a shorter name keeps no tail of the previous one; at most
                // 12 characters are then copied, so the last byte stays zero.
                std::memset(context.files->current_name, 0, sizeof context.files->current_name);
                std::memcpy(context.files->current_name, name->data(),
                            std::min(name->size(), sizeof context.files->current_name - 1));
                // The load takes a writable array of fixed size, not the context's pointer;
                // copying one character less than its size keeps the terminator.
                ModelNameCopy model = {};
                std::memcpy(model, context.model, strnlen(context.model, sizeof model - 1));
                load_settings_file(*context.files, model, window, context.groups);
            }
            break;
        case SETTINGS_SAVE:
            // The dialog is given current_name itself, so the save uses whatever name it leaves
            // there; when it returns false nothing is saved.
            if (context.files && ask_file_name(SETTINGS_EXTENSION, context.files->current_name, FILE_NAME_MESSAGE))
                save_settings_file(*context.files, context.model, context.groups);
            break;
        case SETTINGS_READ:
        case SETTINGS_WRITE:
            if (context.relay) transfer_group(*context.relay, group, *chosen == SETTINGS_READ ? 'L' : 'E');
            break;
        case SETTINGS_ACTIVATE:
            if (context.relay) swap_active_group(*context.relay, group, context.groups);
            break;
        default: break;
        }
    }
    kit::hide_window(window);
    return 1;
}
