#pragma once
// The help of each screen, from the program catalogue: the help window (kit/help_window.h) with
// the catalogue's title, the lines a screen names by their message numbers, and how to close it,
// in the configured language; and the short text that names the help key on a screen's bottom
// row.
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/help_window.h"

// The help texts of the screens: each is the screen's purpose followed by the keys it takes.
namespace help {
extern const std::vector<int> MAIN_MENU;
extern const std::vector<int> SETTINGS_MENU;
extern const std::vector<int> SETTINGS_FORM;
extern const std::vector<int> BIT_EDITOR;
extern const std::vector<int> MONITOR;
extern const std::vector<int> FILE_LIST;
extern const std::vector<int> MODEL_LIST;
extern const std::vector<int> FILE_NAME;
extern const std::vector<int> INFORMATION_MENU;
extern const std::vector<int> OPTION_LIST;
extern const std::vector<int> RELAY_NUMBER;
extern const std::vector<int> QUESTION;
extern const std::vector<int> LINE_LIST;
extern const std::vector<int> CURVE_PREVIEW;
extern const std::vector<int> RECORD_LIST;
}  // namespace help

// The help window's texts for the lines `messages` of the program catalogue.
kit::HelpText screen_help(const std::vector<int>& messages);
// Shows that help window and returns after a key.
void show_screen_help(const std::vector<int>& messages);
// The help key of a menu, list or form: shows that help window.
kit::HelpCallback help_key(const std::vector<int>& messages);

// Waits for a key that answers a question or closes a window that waits for one: the help key
// (F1 or '?') shows the help of `messages` over it and the wait goes on, the question still asked.
int answer_key(const std::vector<int>& messages);

// "F1 Help": the help key, named on a screen's bottom row.
const char* help_key_hint();
