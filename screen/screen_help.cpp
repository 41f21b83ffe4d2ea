#include "screen/screen_help.h"

#include "kit/screen.h"
#include "text/catalog.h"

namespace {

constexpr int HELP_TITLE = 800;
constexpr int HELP_KEY_HINT = 801;
constexpr int HELP_CLOSING = 802;

// The screens' purposes (819: the information menu's way out, a key line).
constexpr int MAIN_MENU_PURPOSE = 810;
constexpr int SETTINGS_MENU_PURPOSE = 811;
constexpr int SETTINGS_FORM_PURPOSE = 812;
constexpr int BIT_EDITOR_PURPOSE = 813;
constexpr int MONITOR_PURPOSE = 814;
constexpr int FILE_LIST_PURPOSE = 815;
constexpr int MODEL_LIST_PURPOSE = 816;
constexpr int FILE_NAME_PURPOSE = 817;
constexpr int INFORMATION_MENU_PURPOSE = 818;
constexpr int KEYS_INFORMATION_BACK = 819;
constexpr int OPTION_LIST_PURPOSE = 1030;
constexpr int RELAY_NUMBER_PURPOSE = 1031;
constexpr int QUESTION_PURPOSE = 1380;
constexpr int LINE_LIST_PURPOSE = 1382;
constexpr int CURVE_PREVIEW_PURPOSE = 1383;

// The keys, one line each; the screens that share a key share its line.
constexpr int KEYS_BAR_MOVE = 820;
constexpr int KEYS_BAR_OPEN = 821;
constexpr int KEYS_BAR_CHOOSE = 822;
constexpr int KEYS_BAR_CLOSE = 823;
constexpr int KEYS_MAIN_LEAVE = 824;
constexpr int KEYS_SETTINGS_BACK = 825;
constexpr int KEYS_FORM_MOVE = 826;
constexpr int KEYS_FORM_EDIT = 827;
constexpr int KEYS_FORM_ACCEPT = 828;
constexpr int KEYS_FORM_LEAVE = 829;
constexpr int KEYS_BITS_MOVE = 830;
constexpr int KEYS_BITS_SET = 831;
constexpr int KEYS_LIST_MOVE = 832;
constexpr int KEYS_LIST_CHOOSE = 833;
constexpr int KEYS_MONITOR_STOP = 834;
constexpr int KEYS_DIALOG_ACCEPT = 835;
constexpr int KEYS_HELP = 836;
constexpr int KEYS_BITS_ACCEPT = 838;
constexpr int KEYS_QUESTION_ANSWER = 1381;
constexpr int KEYS_CURVE_PREVIEW = 1384;
constexpr int MONITOR_READINGS_WAIT = 1394;
constexpr int KEYS_RECORD_LIST = 1399;

// The help window's colours: dark text on the light background of the program's dialogs.
constexpr int HELP_COLOUR = 24;
constexpr int HELP_TITLE_COLOUR = 24;
constexpr int HELP_SHADOW_COLOUR = 31;  // the menus' and the error window's

}  // namespace

namespace help {
const std::vector<int> MAIN_MENU = {MAIN_MENU_PURPOSE, KEYS_BAR_MOVE, KEYS_BAR_OPEN, KEYS_BAR_CHOOSE,
                                    KEYS_BAR_CLOSE,    KEYS_MAIN_LEAVE, KEYS_HELP};
const std::vector<int> SETTINGS_MENU = {SETTINGS_MENU_PURPOSE, KEYS_BAR_MOVE,      KEYS_BAR_OPEN, KEYS_BAR_CHOOSE,
                                        KEYS_BAR_CLOSE,        KEYS_SETTINGS_BACK, KEYS_HELP};
const std::vector<int> SETTINGS_FORM = {SETTINGS_FORM_PURPOSE, KEYS_FORM_MOVE,  KEYS_FORM_EDIT,
                                        KEYS_FORM_ACCEPT,      KEYS_FORM_LEAVE, KEYS_HELP};
const std::vector<int> BIT_EDITOR = {BIT_EDITOR_PURPOSE, KEYS_BITS_MOVE, KEYS_BITS_SET, KEYS_BITS_ACCEPT, KEYS_HELP};
const std::vector<int> MONITOR = {MONITOR_PURPOSE, KEYS_MONITOR_STOP, KEYS_HELP, MONITOR_READINGS_WAIT};
const std::vector<int> FILE_LIST = {FILE_LIST_PURPOSE, KEYS_LIST_MOVE, KEYS_LIST_CHOOSE, KEYS_HELP};
const std::vector<int> MODEL_LIST = {MODEL_LIST_PURPOSE, KEYS_LIST_MOVE, KEYS_LIST_CHOOSE, KEYS_HELP};
const std::vector<int> FILE_NAME = {FILE_NAME_PURPOSE, KEYS_DIALOG_ACCEPT, KEYS_HELP};
const std::vector<int> INFORMATION_MENU = {INFORMATION_MENU_PURPOSE, KEYS_BAR_MOVE,         KEYS_BAR_OPEN, KEYS_BAR_CHOOSE,
                                           KEYS_BAR_CLOSE,          KEYS_INFORMATION_BACK, KEYS_HELP};
const std::vector<int> OPTION_LIST = {OPTION_LIST_PURPOSE, KEYS_LIST_MOVE, KEYS_LIST_CHOOSE, KEYS_HELP};
const std::vector<int> RELAY_NUMBER = {RELAY_NUMBER_PURPOSE, KEYS_DIALOG_ACCEPT, KEYS_HELP};
const std::vector<int> QUESTION = {QUESTION_PURPOSE, KEYS_QUESTION_ANSWER, KEYS_LIST_MOVE, KEYS_HELP};
const std::vector<int> LINE_LIST = {LINE_LIST_PURPOSE, KEYS_LIST_MOVE, KEYS_HELP};
const std::vector<int> RECORD_LIST = {INFORMATION_MENU_PURPOSE, KEYS_RECORD_LIST, KEYS_HELP};
const std::vector<int> CURVE_PREVIEW = {CURVE_PREVIEW_PURPOSE, KEYS_CURVE_PREVIEW, KEYS_HELP};
}  // namespace help

kit::HelpText screen_help(const std::vector<int>& messages) {
    kit::HelpText h;
    h.title = text::program_text(HELP_TITLE);
    h.closing = text::program_text(HELP_CLOSING);
    for (int m : messages) h.lines.emplace_back(text::program_text(m));
    h.colour = HELP_COLOUR;
    h.frame_colour = HELP_COLOUR;
    h.title_colour = HELP_TITLE_COLOUR;
    h.shadow_colour = HELP_SHADOW_COLOUR;
    return h;
}

void show_screen_help(const std::vector<int>& messages) { kit::show_help_window(screen_help(messages)); }

kit::HelpCallback help_key(const std::vector<int>& messages) {
    return [messages] { show_screen_help(messages); };
}

int answer_key(const std::vector<int>& messages) {
    for (;;) {
        int key = kit::read_key();
        if (!kit::is_help_key(key)) return key;
        show_screen_help(messages);
    }
}

const char* help_key_hint() { return text::program_text(HELP_KEY_HINT); }
