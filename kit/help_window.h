#pragma once
// The help window: a framed box in the middle of the screen that says what the screen at hand is
// for and every key it takes, opened by the help key and closed by any key. Screens hand it their
// texts; the window wraps them to its width and sizes itself to them.
#include <functional>
#include <string>
#include <vector>

#include "kit/window.h"

namespace kit {

struct HelpText {
    std::string title;               // on the top frame line
    std::vector<std::string> lines;  // each wrapped at blanks to the window's width
    std::string closing;             // on the bottom frame line: how the window is closed
    int colour = 7;                  // text and fill
    int frame_colour = 7;
    int title_colour = 7;
    int shadow_colour = 0;
};

// A screen's help, shown on demand by the menus, lists and forms that carry one.
using HelpCallback = std::function<void()>;

// The keys that open a screen's help: F1 always, and '?' where the key means nothing else.
constexpr int HELP_QUESTION = '?';
bool is_help_key(int key);

// The lines of `text` wrapped at blanks to at most `width` characters (a word longer than that is
// cut); an empty text gives one empty line.
std::vector<std::string> wrap_text(const std::string& text, int width);

// The widest a help line may be, inside the frame and its margins.
constexpr int HELP_TEXT_WIDTH = 70;  // the catalogues' key lines fit it whole

// Shows the help window over whatever is on the screen, waits for a key and takes the window away
// again, leaving the screen as it was. The key is not used. Lines that do not fit the screen's
// height are left out.
void show_help_window(const HelpText& help);

}  // namespace kit
