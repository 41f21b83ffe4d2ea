#include "settings/screens/settings_menu.h"

#include <sys/stat.h>

#include <cstring>
#include <optional>
#include <string>

#include "catalogue/value_check.h"
#include "kit/menu.h"
#include "kit/window.h"
#include "message_names.h"
#include "os/paths.h"
#include "protocol/operations.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/relay_screens.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "settings/screens/group_display.h"
#include "settings/screens/settings_file_dialogs.h"
#include "settings/screens/settings_form.h"
#include "settings/screens/write_and_verify.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace {

constexpr int BAR_SPACING = 6;
constexpr int CHOOSE_FILE_ROW = 6;
constexpr int CHOOSE_FILE_COLUMN = 34;
// Families from this number on have no active settings group to change to.
constexpr uint16_t FIRST_FAMILY_WITHOUT_SWAP = 8;

void add(kit::MenuBar& bar, int message, bool pulldown) {
    if (pulldown)
        bar.add_pulldown(message, text::program_text(message), text::program_text(message + 1));
    else
        bar.add_entry(message, text::program_text(message), text::program_text(message + 1));
}

void add_item(kit::MenuBar& bar, int head, int message) {
    bar.add_item(head, message, text::program_text(message), text::program_text(message + 1));
}

constexpr int STATUS_COLUMN = 2;
constexpr int STATUS_WIDTH = 76;
constexpr int TITLE_COLOUR = 9;
// The top frame's label may not run into the product title at column 65.
constexpr int TITLE_END = 64;

std::string group_title(const GroupRecord& g) {
    std::string t = text::device_text(g.title);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

// Under the name the save will write: the one the file system holds, not the screen's.
bool file_exists(const std::string& dos_path) {
    struct stat st {};
    return lstat(os::resolve_path(text::file_system_name(dos_path)).c_str(), &st) == 0;
}

std::string file_name(const SettingsFiles& files) {
    return std::string(files.current_name, strnlen(files.current_name, FILE_NAME_BYTES));
}

// The count of values not yet on the relay, on the top frame line after the group's title.
void show_unsent_count(const SettingsMenuContext& context, const GroupRecord& group, kit::WindowId window) {
    int n = values_not_on_relay(context, group);
    std::string label;
    int start = 2 + int(std::strlen(text::device_text(group.title))) + int(std::strlen(context.model)) + 4;
    if (n > 0) label = " " + values_count_text(n) + " " + text::program_text(msg::NOT_ON_RELAY) + " ";
    if (start + int(label.size()) > TITLE_END) label.resize(size_t(std::max(0, TITLE_END - start)));
    kit::set_label(window, kit::SIDE_TOP, start - 1, label, TITLE_COLOUR);
}

// The line of the last action, on the status row and, when longer, the row under it.
void show_status(kit::WindowId window, std::string line) {
    std::string rest;
    if (line.size() > size_t(STATUS_WIDTH)) {
        // Cut at the last blank that leaves the first row whole, else at the row's end.
        size_t cut = line.rfind(' ', STATUS_WIDTH);
        if (cut == std::string::npos || cut == 0) cut = STATUS_WIDTH;
        rest = line.substr(cut + (line[cut] == ' ' ? 1 : 0));
        line.resize(cut);
    }
    line.resize(STATUS_WIDTH, ' ');
    rest.resize(STATUS_WIDTH, ' ');
    kit::write_text(window, SETTINGS_STATUS_ROW, STATUS_COLUMN, line);
    kit::write_text(window, SETTINGS_STATUS_ROW + 1, STATUS_COLUMN, rest);
}

// A successful read or write: the relay holds what the group holds.
void relay_holds_group(SettingsMenuContext& context, const GroupRecord& group) {
    if (context.relay_copies) context.relay_copies->take(group);
    if (context.kept) context.kept->take(group);
    if (context.origins) context.origins->set(group, ValueOrigin::relay);
}

// A read whose reply left out `left_out`: what it carried is the relay's; the items left out
// keep their earlier values, and what was known of them (nothing, before a first read).
void relay_holds_all_but(SettingsMenuContext& context, const GroupRecord& group, const std::vector<size_t>& left_out) {
    for (RelayCopies* copies : {context.relay_copies, context.kept}) {
        if (!copies) continue;
        std::vector<uint8_t> copy(group.storage, group.storage + group.size);
        std::span<const uint8_t> before = copies->copy(group);
        for (size_t i : left_out) {
            std::span<const uint8_t> old = item_bytes_in(group, group.items[i], before);
            std::span<const uint8_t> here = item_bytes(group, group.items[i]);
            if (!old.empty()) std::memcpy(copy.data() + (here.data() - group.storage), old.data(), old.size());
        }
        copies->take(group, copy);
    }
    if (context.origins) context.origins->set_except(group, ValueOrigin::relay, left_out);
}

// Reads the group, asking first when that would throw away values not on the relay. True
// when the read was made and succeeded; a reply that left items out is told in `status`.
bool read_group(SettingsMenuContext& context, GroupRecord& group, std::string* status = nullptr) {
    if (!context.relay) return false;
    int unsent = values_not_on_relay(context, group);
    if (unsent > 0) {
        // Each value the read replaces, as it is now and as the relay was last read to hold it.
        std::span<const uint8_t> relay, kept;
        if (context.relay_copies && context.relay_copies->known(group))
            relay = context.relay_copies->copy(group);
        else if (context.kept)
            kept = context.kept->copy(group);
        if (!ask_yes_no(
                text::device_text(group.title), text::program_text(msg::UNSENT_HEADING) + std::to_string(unsent),
                read_question_lines(group, relay, kept, context.model), text::program_text(msg::READ_OVER_THEM)))
            return false;
    }
    TransferReport report;
    TransferOptions options;
    options.report = &report;
    if (transfer_group(*context.relay, group, 'L', options)) {
        relay_holds_group(context, group);
        return true;
    }
    if (report.result == RESULT_INCOMPLETE) {
        relay_holds_all_but(context, group, report.left_out);
        if (status) *status = text::program_text(msg::READ_LEFT_OUT) + item_labels(group, report.left_out);
    }
    return false;
}

std::string write_group(SettingsMenuContext& context, GroupRecord& group) {
    if (!context.relay) return {};
    RelayCopies none;
    RelayCopies& copies = context.relay_copies ? *context.relay_copies : none;
    WriteOutcome outcome = write_and_verify(*context.relay, group, copies, context.model, context.origins);
    // What the relay was read to hold is kept there; the values sent stay in the group, and
    // those it did not take are still to be kept.
    if (context.kept && outcome.read_back) context.kept->take(group, copies.copy(group));
    if (context.origins && outcome.read_back) context.origins->set(group, ValueOrigin::written);
    return outcome.line;
}

// The labels of the group's values outside their rules, ", " between them; empty when none.
std::string values_outside_rules(const SettingsMenuContext& context, const GroupRecord& group) {
    std::vector<size_t> items;
    for (const RuleFault& f : check_group_rules(group, context.model)) items.push_back(f.item);
    return item_labels(group, items);
}

// "Loaded 2 groups from NAME; 1 value changed" and which group the file held short or not at all.
std::string load_group_files(SettingsMenuContext& context, kit::WindowId window) {
    std::vector<std::vector<uint8_t>> before;
    for (const GroupRecord* g : context.groups) {
        std::span<const uint8_t> b = g ? storage_block(*g) : std::span<const uint8_t>();
        before.emplace_back(b.begin(), b.end());
    }
    ModelNameCopy model = {};
    std::memcpy(model, context.model, strnlen(context.model, sizeof model - 1));
    SettingsLoadReport report;
    load_settings_file(*context.files, model, window, context.groups, &report);
    const std::string name = file_name(*context.files);
    if (report.outcome != SettingsLoad::loaded && report.outcome != SettingsLoad::short_file)
        return text::program_text(msg::NOTHING_LOADED) + name;

    int changed = 0;
    size_t read = 0;
    std::string short_group, missing, outside_rules;
    for (size_t i = 0; i < context.groups.size(); ++i) {
        GroupRecord* g = context.groups[i];
        if (!g) continue;
        if (read >= report.groups_read) {
            std::string& list = (read == report.groups_read && report.next_group_short) ? short_group : missing;
            list += (list.empty() ? "" : ", ") + group_title(*g);
            ++read;
            continue;
        }
        ++read;
        changed += differing_items(*g, before[i], storage_block(*g));
        // What the file changed is marked: against the relay's copy when there is one, else
        // against what the group held before the load.
        if (context.relay_copies && !context.relay_copies->from_relay(*g))
            context.relay_copies->take_before_load(*g, before[i]);
        if (context.kept) context.kept->take(*g);
        if (context.origins) context.origins->set(*g, ValueOrigin::file);
        // The file's values stand as it holds them; those outside their rules are named, marked
        // on the screen, and no write sends them.
        std::string outside = values_outside_rules(context, *g);
        if (!outside.empty()) outside_rules += (outside_rules.empty() ? "" : ", ") + outside;
    }
    std::string line = text::program_text(msg::LOADED) + std::to_string(report.groups_read) +
                       text::program_text(report.groups_read == 1 ? msg::GROUP_FROM : msg::GROUPS_FROM) + name + "; " +
                       std::to_string(changed) +
                       text::program_text(changed == 1 ? msg::VALUE_CHANGED : msg::VALUES_CHANGED);
    if (!short_group.empty()) line += text::program_text(msg::SHORT_IN_FILE) + short_group;
    if (!missing.empty()) line += text::program_text(msg::MISSING_FROM_FILE) + missing;
    if (!outside_rules.empty()) line += text::program_text(msg::OUTSIDE_RULES_MARKED) + outside_rules;
    return line;
}

// A save of every group: online, the groups never read (and not changed since) are read first,
// so that the file holds what the relay holds; the line counts the values changed since a read
// and names the groups whose values do not come from the relay. A file that exists is replaced
// only when the user says so.
std::string save_group_files(SettingsMenuContext& context) {
    const std::string name = file_name(*context.files);
    if (name.empty() || name[0] == '.') return text::program_text(msg::NOTHING_SAVED);
    if (file_exists(SETTINGS_DIRECTORY + name) &&
        !ask_yes_no(text::program_text(msg::SETTINGS_FILE_LABEL), text::program_text(msg::FILE_EXISTS) + name, {},
                    text::program_text(msg::REPLACE_IT)))
        return text::program_text(msg::NOTHING_SAVED);
    std::string not_from_relay, unknown;
    size_t count = 0;
    int not_on_relay = 0;
    for (GroupRecord* g : context.groups) {
        if (!g) continue;
        ++count;
        bool from_relay = context.relay_copies && context.relay_copies->from_relay(*g);
        bool unchanged = !context.kept || context.kept->differing_items(*g) == 0;
        if (!from_relay && !context.offline && context.relay && context.relay_copies && unchanged &&
            !context.relay_copies->known(*g))
            from_relay = read_group(context, *g);
        if (!from_relay)
            not_from_relay += (not_from_relay.empty() ? "" : ", ") + group_title(*g);
        else
            not_on_relay += context.relay_copies->differing_items(*g);
        if (context.origins && !context.origins->unknown_items(*g).empty())
            unknown += (unknown.empty() ? "" : ", ") + group_title(*g);
    }
    // A file never holds values not known as if they were the relay's: nothing is saved.
    if (!unknown.empty())
        return text::program_text(msg::NOT_SAVED_UNKNOWN) + unknown + text::program_text(msg::READ_OR_LOAD);
    if (!save_settings_file(*context.files, context.model, context.groups))
        return text::program_text(msg::NOTHING_SAVED);
    for (GroupRecord* g : context.groups)
        if (g && context.kept) context.kept->take(*g);
    std::string line = text::program_text(msg::SAVED) + std::to_string(count) +
                       text::program_text(count == 1 ? msg::GROUP_TO : msg::GROUPS_TO) + name;
    // The file is the relay's settings only where the groups were read and not changed since.
    if (not_on_relay > 0) line += "; " + values_count_text(not_on_relay) + " " + text::program_text(msg::NOT_ON_RELAY);
    if (!not_from_relay.empty()) line += text::program_text(msg::NOT_FROM_RELAY) + not_from_relay;
    return line;
}

}  // namespace

int values_not_on_relay(const SettingsMenuContext& context, const GroupRecord& group) {
    if (context.relay_copies && context.relay_copies->known(group)) return context.relay_copies->differing_items(group);
    return context.kept ? context.kept->differing_items(group) : 0;
}

bool unkept_changes(const SettingsMenuContext& context) {
    if (!context.kept) return false;
    for (const GroupRecord* g : context.groups)
        if (g && context.kept->differing_items(*g) > 0) return true;
    return false;
}

bool may_leave_changes(const SettingsMenuContext& context, const char* title) {
    if (!unkept_changes(context)) return true;
    // What would be lost, group by group: each value as it was kept and as it is now.
    std::vector<std::string> lines;
    for (const GroupRecord* g : context.groups) {
        if (!g || !context.kept || context.kept->differing_items(*g) == 0) continue;
        lines.push_back(group_title(*g) + ":");
        for (std::string& line : unkept_lines(*g, context.kept->copy(*g), context.model)) lines.push_back("  " + line);
    }
    return ask_yes_no(title, text::program_text(msg::CHANGES_NOT_KEPT), lines, text::program_text(msg::LEAVE_ANYWAY)) ==
           1;
}

void keep_all_groups(const SettingsMenuContext& context) {
    if (!context.kept) return;
    for (const GroupRecord* g : context.groups)
        if (g && !context.kept->known(*g)) context.kept->take(*g);
}

void add_settings_entries(kit::MenuBar& bar) {
    add(bar, msg::SETTINGS_EDIT, false);
    add(bar, msg::SETTINGS_FILE, true);
    add_item(bar, msg::SETTINGS_FILE, msg::SETTINGS_LOAD);
    add_item(bar, msg::SETTINGS_FILE, msg::SETTINGS_SAVE);
    add(bar, msg::SETTINGS_RELAY, true);
    add_item(bar, msg::SETTINGS_RELAY, msg::SETTINGS_READ);
    add_item(bar, msg::SETTINGS_RELAY, msg::SETTINGS_WRITE);
    add(bar, msg::SETTINGS_ACTIVATE, false);
    add(bar, msg::SETTINGS_BACK, false);
}

// The bar sits in "barrmenu.win" as the window's own menu line: the values the group display
// draws begin on the fourth row, and a bar framed in the kit's default place would cover them.
int settings_menu(SettingsMenuContext& context, GroupRecord& group) {
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "barrmenu.win"));
    print_title(window, 0);

    kit::MenuBar bar;
    add_settings_entries(bar);

    int row, col;
    text::program_text(msg::BLANK_HELP_LINE, &row, &col);
    bar.set_help_place(row + 2, col);
    bar.set_spacing(BAR_SPACING);
    bar.set_colours(menu_colours(context.display_kind));
    bar.set_menu_line(true);
    bar.set_place(SETTINGS_BAR_ROW, 2);
    bar.set_help(help_key(help::SETTINGS_MENU));
    bar.set_keys_hint(help_key_hint());

    keep_all_groups(context);
    if (group.state == 'A' || context.offline || DEVICE_FAMILY >= FIRST_FAMILY_WITHOUT_SWAP)
        bar.set_enabled(msg::SETTINGS_ACTIVATE, false);
    if (context.offline) bar.set_enabled(msg::SETTINGS_RELAY, false);
    std::string status;
    if (!context.offline) read_group(context, group, &status);  // a failure has its message

    GroupDisplay display;
    for (;;) {
        // The display marks the values not yet on the relay.
        display.show(group, window, context.model, context.display_kind, context.relay_copies, context.origins);
        show_unsent_count(context, group, window);
        show_status(window, status);
        std::optional<int> chosen = bar.run();
        if (!chosen || *chosen == msg::SETTINGS_BACK) break;
        status.clear();
        switch (*chosen) {
        case msg::SETTINGS_EDIT: {
            // The form marks the values not on the relay too, and those not known.
            std::vector<uint8_t> before(group.storage, group.storage + group.size);
            edit_settings_group(group, context.model, context.display_kind, context.relay_copies, context.origins);
            // A value typed over one not known is known: the user chose it.
            if (context.origins) {
                std::vector<size_t> chosen;
                for (size_t i : context.origins->unknown_items(group))
                    if (item_values_differ(group, group.items[i], before, storage_block(group))) chosen.push_back(i);
                context.origins->set_known(group, chosen);
            }
            break;
        }
        case msg::SETTINGS_LOAD:
            if (!context.files) break;
            if (std::optional<std::string> name = choose_file(SETTINGS_PATTERN, CHOOSE_FILE_ROW, CHOOSE_FILE_COLUMN)) {
                std::memset(context.files->current_name, 0, sizeof context.files->current_name);
                std::memcpy(context.files->current_name, name->data(),
                            std::min(name->size(), sizeof context.files->current_name - 1));
                status = load_group_files(context, window);
            }
            break;
        case msg::SETTINGS_SAVE:
            if (context.files &&
                ask_file_name(SETTINGS_EXTENSION, context.files->current_name, msg::SETTINGS_FILE_LABEL))
                status = save_group_files(context);
            break;
        case msg::SETTINGS_READ:
            if (read_group(context, group, &status)) status = text::program_text(msg::READ_DONE);
            break;
        case msg::SETTINGS_WRITE: status = write_group(context, group); break;
        case msg::SETTINGS_ACTIVATE:
            // The swap exchanges the contents of the group and the active slot (a group of the
            // same title): what the relay holds of either is no longer what their copies say.
            if (context.relay && swap_active_group(*context.relay, group, context.groups) && context.relay_copies)
                for (GroupRecord* g : context.groups)
                    if (g && g->title == group.title) context.relay_copies->forget(*g);
            break;
        default: break;
        }
    }
    kit::set_label(window, kit::SIDE_TOP, 0, "", TITLE_COLOUR);
    kit::hide_window(window);
    return 1;
}
