#include "settings/screens/settings_file_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "kit/form.h"
#include "kit/list.h"
#include "kit/menu_look.h"
#include "message_names.h"
#include "os/data_file.h"
#include "os/paths.h"
#include "os/save_file.h"
#include "screen/conventions.h"
#include "screen/file_messages.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace {

// The file list's keys, on the screen's bottom row.
constexpr int FILE_LIST_HELP_ROW = 24;
constexpr int FILE_LIST_HELP_COLUMN = 2;

}  // namespace

int load_settings_file(SettingsFiles& files, ModelNameCopy& model, kit::WindowId menu_window,
                       const std::vector<GroupRecord*>& groups, SettingsLoadReport* report) {
    SettingsLoadReport unused;
    if (!report) report = &unused;
    *report = {};
    kit::show_window(menu_window);
    kit::set_label(menu_window, kit::SIDE_TOP, kit::LABEL_CENTRED, text::program_text(msg::SETTINGS_FILE_LABEL), 9);
    std::string name(files.current_name, strnlen(files.current_name, FILE_NAME_BYTES));
    if (!os::is_safe_file_name(name)) return 0;
    // What the model's groups can take, read through the one safe reader of data files: a longer
    // file (of a model with more groups) gives its first bytes.
    os::FileBytes file =
        os::read_data_file_start(text::file_system_name(SETTINGS_DIRECTORY + name), settings_file_size(groups));
    if (!file.ok()) return 0;
    const std::vector<uint8_t>& bytes = file.bytes;
    ModelNameCopy file_model;
    report->outcome = read_settings(files, bytes, model, file_model, groups, &report->groups_read);
    // The group after those read whole was begun when the file goes on past them.
    size_t whole = SETTINGS_HEADER_SIZE;
    for (size_t i = 0, n = 0; i < groups.size() && n < report->groups_read; ++i)
        if (groups[i]) whole += groups[i]->size, ++n;
    report->next_group_short = report->outcome == SettingsLoad::short_file && bytes.size() > whole;
    switch (report->outcome) {
    case SettingsLoad::loaded: return 1;
    case SettingsLoad::wrong_model: {
        char text[160];
        std::snprintf(text, sizeof text, "%s  %s", text::screen_text(file_model).c_str(),
                      text::program_text(msg::INVALID_FILE));
        show_error(text);
        return 0;
    }
    default: return 0;
    }
}

int save_settings_file(SettingsFiles& files, const char* model, const std::vector<GroupRecord*>& groups) {
    std::string name(files.current_name, strnlen(files.current_name, FILE_NAME_BYTES));
    if (name.empty() || name[0] == '.') return 0;
    if (!os::is_safe_file_name(name)) return 0;
    std::vector<uint8_t> bytes = settings_file_bytes(files, model, groups);
    os::SaveOutcome saved =
        os::save_file(text::file_system_name(SETTINGS_DIRECTORY + name), bytes.data(), bytes.size());
    if (!saved.ok()) {
        show_save_failure(saved);
        return 0;
    }
    return 1;
}

int ask_file_name(const char* extension, FileName& name, int message) {
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::set_label(window, kit::SIDE_TOP, 0, text::program_text(message), 2);
    FileName copy = {};
    std::memcpy(copy, name, strnlen(name, FILE_NAME_BYTES - 1));
    int row, col;
    const char* prompt = text::program_text(message + 1, &row, &col);
    kit::Form form(1, 1);
    form.define_field(0, kit::FieldType::Text, row, col, kit::TextBuffer{copy, sizeof copy}, "XXXXXXXXXXXX",
                      int(FILE_NAME_BYTES - 1), prompt);
    int hint_row, hint_col;
    const char* hint = text::program_text(msg::DIALOG_HINT, &hint_row, &hint_col);
    form.define_prompt(0, hint_row, hint_col, hint, 18);
    form.set_help(help_key(help::FILE_NAME));
    int result = form.run(window);
    kit::hide_window(window);
    copy[FILE_NAME_BYTES - 1] = 0;
    std::string typed(copy);
    // Names that would leave the directory are refused like those that begin with '.'; an empty
    // name goes on to become the extension alone, which no save writes.
    if (result != kit::FORM_ACCEPTED || (!typed.empty() && typed[0] == '.') ||
        (!typed.empty() && !os::is_safe_file_name(typed)))
        return 0;
    size_t dot = typed.find('.');
    size_t cut = (dot != std::string::npos && dot < 8) ? dot : std::min<size_t>(typed.size(), 8);
    std::string result_name = typed.substr(0, cut) + extension;
    if (result_name.size() > FILE_NAME_BYTES - 1) result_name.resize(FILE_NAME_BYTES - 1);
    std::memset(name, 0, FILE_NAME_BYTES);
    std::memcpy(name, result_name.data(), result_name.size());
    return 1;
}

std::optional<std::string> choose_file(std::string_view pattern, int row, int col) {
    // The names as the screen shows them; `left_out` counts those it cannot show.
    size_t left_out = 0;
    auto offered = [&] {
        std::vector<std::string> names;
        left_out = 0;
        for (const std::string& found : os::find_files(pattern)) {
            std::optional<std::string> shown = text::screen_file_name(found);
            if (!shown) {
                ++left_out;
                continue;
            }
            // A name the program cannot hold, or could not open again as typed, is not offered.
            if (shown->size() > FILE_NAME_BYTES - 1 || !os::is_safe_file_name(*shown)) continue;
            names.push_back(*shown);
        }
        return names;
    };
    if (offered().empty() && left_out == 0) return std::nullopt;
    std::vector<std::string> names = offered();
    // A file whose name would have to be changed to be shown is not offered under another name.
    if (left_out > 0) show_error(text::program_text(msg::NAMES_NOT_SHOWN));
    if (names.empty()) {
        if (left_out > 0) return std::nullopt;
        char text[160];
        std::snprintf(text, sizeof text, "%s: %s", text::program_text(msg::DIRECTORY_UNREADABLE),
                      text::screen_text(pattern.substr(0, 64)).c_str());
        show_error(text);
        return std::nullopt;
    }
    // In name order, letters alike in either case, under a title that names what is listed.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::toupper(x) < std::toupper(y); });
    });
    kit::PopupList list;
    for (const std::string& n : names) list.add(n, text::program_text(msg::FILE_LIST_KEYS));
    std::string_view files =
        pattern.substr(pattern.find_last_of("\\/") == std::string_view::npos ? 0 : pattern.find_last_of("\\/") + 1);
    list.set_title(" " + std::string(text::program_text(msg::FILE_LIST_TITLE)) + text::screen_text(files) + " ", 9);
    list.set_place(row, col);
    list.set_max_height(10);
    list.set_frame(kit::FRAME_DOUBLE);
    list.set_colours(kit::one_colour(9));
    list.set_help_place(FILE_LIST_HELP_ROW, FILE_LIST_HELP_COLUMN);
    list.set_help_colour(9);
    list.set_keys_hint(help_key_hint());
    list.set_help(help_key(help::FILE_LIST));
    std::optional<int> chosen = list.run();
    if (!chosen) return std::nullopt;
    return names[size_t(*chosen)];
}
