/*
 * Builds the help of each screen from a list of message numbers and shows it. The lists hold
 * numbers only; screen_help() looks up the texts each time help is asked for, so they come from
 * the catalogue as it is at that moment. Code that accepts a help callback gets one from
 * help_key(), while code waiting for an answer calls answer_key(), which deals with the help key
 * itself. Both end in show_screen_help().
 */
#include "screen/screen_help.h"

#include "kit/screen.h"
#include "message_names.h"
#include "text/catalog.h"

namespace {

// The help window's colours: dark text on the light background of the program's dialogs.
constexpr int HELP_COLOUR = 24;
constexpr int HELP_TITLE_COLOUR = 24;
constexpr int HELP_SHADOW_COLOUR = 31;  // the menus' and the error window's

}  // namespace

namespace help {
// A const at namespace scope is private to its source file unless it was declared extern first, as
// screen_help.h does for these. A new list needs its declaration there too, or other files cannot
// use it. The order of the numbers is the order of the lines in the window.
const std::vector<int> MAIN_MENU = {msg::MAIN_MENU_PURPOSE, msg::KEYS_BAR_MOVE,  msg::KEYS_BAR_OPEN,
                                    msg::KEYS_BAR_CHOOSE,   msg::KEYS_BAR_CLOSE, msg::KEYS_MAIN_LEAVE,
                                    msg::KEYS_HELP};
const std::vector<int> SETTINGS_MENU = {
    msg::SETTINGS_MENU_PURPOSE, msg::KEYS_BAR_MOVE,      msg::KEYS_BAR_OPEN, msg::KEYS_BAR_CHOOSE,
    msg::KEYS_BAR_CLOSE,        msg::KEYS_SETTINGS_BACK, msg::KEYS_HELP};
const std::vector<int> SETTINGS_FORM = {msg::SETTINGS_FORM_PURPOSE, msg::KEYS_FORM_MOVE,  msg::KEYS_FORM_EDIT,
                                        msg::KEYS_FORM_ACCEPT,      msg::KEYS_FORM_LEAVE, msg::KEYS_HELP};
const std::vector<int> BIT_EDITOR = {msg::BIT_EDITOR_PURPOSE, msg::KEYS_BITS_MOVE, msg::KEYS_BITS_SET,
                                     msg::KEYS_BITS_ACCEPT, msg::KEYS_HELP};
// The only list that goes on after the help key's line, with a remark about the readings.
const std::vector<int> MONITOR = {msg::MONITOR_PURPOSE, msg::KEYS_MONITOR_STOP, msg::KEYS_HELP,
                                  msg::MONITOR_READINGS_WAIT};
const std::vector<int> FILE_LIST = {msg::FILE_LIST_PURPOSE, msg::KEYS_LIST_MOVE, msg::KEYS_LIST_CHOOSE, msg::KEYS_HELP};
const std::vector<int> MODEL_LIST = {msg::MODEL_LIST_PURPOSE, msg::KEYS_LIST_MOVE, msg::KEYS_LIST_CHOOSE,
                                     msg::KEYS_HELP};
const std::vector<int> FILE_NAME = {msg::FILE_NAME_PURPOSE, msg::KEYS_DIALOG_ACCEPT, msg::KEYS_HELP};
const std::vector<int> INFORMATION_MENU = {
    msg::INFORMATION_MENU_PURPOSE, msg::KEYS_BAR_MOVE,         msg::KEYS_BAR_OPEN, msg::KEYS_BAR_CHOOSE,
    msg::KEYS_BAR_CLOSE,           msg::KEYS_INFORMATION_BACK, msg::KEYS_HELP};
const std::vector<int> OPTION_LIST = {msg::OPTION_LIST_PURPOSE, msg::KEYS_LIST_MOVE, msg::KEYS_LIST_CHOOSE,
                                      msg::KEYS_HELP};
const std::vector<int> RELAY_NUMBER = {msg::RELAY_NUMBER_PURPOSE, msg::KEYS_DIALOG_ACCEPT, msg::KEYS_HELP};
// Names the list keys as well, because show_line_list() uses this help when it asks a question
// under lines that may scroll.
const std::vector<int> QUESTION = {msg::QUESTION_PURPOSE, msg::KEYS_QUESTION_ANSWER, msg::KEYS_LIST_MOVE,
                                   msg::KEYS_HELP};
const std::vector<int> LINE_LIST = {msg::LINE_LIST_PURPOSE, msg::KEYS_LIST_MOVE, msg::KEYS_HELP};
// Shares its purpose line with INFORMATION_MENU, so rewording that message changes the help of
// both.
const std::vector<int> RECORD_LIST = {msg::INFORMATION_MENU_PURPOSE, msg::KEYS_RECORD_LIST, msg::KEYS_HELP};
const std::vector<int> CURVE_PREVIEW = {msg::CURVE_PREVIEW_PURPOSE, msg::KEYS_CURVE_PREVIEW, msg::KEYS_HELP};
}  // namespace help

kit::HelpText screen_help(const std::vector<int>& messages) {
    kit::HelpText h;
    h.title = text::program_text(msg::HELP_TITLE);
    h.closing = text::program_text(msg::HELP_CLOSING);
    for (int m : messages) h.lines.emplace_back(text::program_text(m));
    h.colour = HELP_COLOUR;
    h.frame_colour = HELP_COLOUR;
    h.title_colour = HELP_TITLE_COLOUR;
    h.shadow_colour = HELP_SHADOW_COLOUR;
    return h;
}

void show_screen_help(const std::vector<int>& messages) { kit::show_help_window(screen_help(messages)); }

kit::HelpCallback help_key(const std::vector<int>& messages) {
    // The list is captured by copy, so the callback still works after the caller's vector is gone.
    return [messages] { show_screen_help(messages); };
}

int answer_key(const std::vector<int>& messages) {
    for (;;) {
        int key = kit::read_key();
        // Only a key that is not the help key leaves the loop, so callers need no case for it.
        if (!kit::is_help_key(key)) return key;
        show_screen_help(messages);
    }
}

const char* help_key_hint() { return text::program_text(msg::HELP_KEY_HINT); }
