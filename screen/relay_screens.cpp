/*
 * Puts questions, lists and failures to the operator, each in a window that waits for a key before
 * the call returns. show_line_list() scrolls its lines and hands back the key that ended it, which
 * ask_yes_no() turns into 1 or 0; confirm_action() asks in a window of its own. Both windows take
 * their keys through answer_key(), so the help key never counts as an answer. Failures go through
 * show_error().
 */
#include "screen/relay_screens.h"

#include <algorithm>
#include <iterator>

#include "kit/screen.h"
#include "kit/window.h"
#include "message_names.h"
#include "protocol/failure_messages.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "text/catalog.h"

void show_relay_error(uint16_t result) { show_error(text::program_text(relay_error_message(result))); }

int show_line_list(std::string_view title, std::string_view heading, const std::vector<std::string>& lines,
                   std::string_view question) {
    constexpr int FIRST_ROW = 2, MORE_ROW = 10, QUESTION_ROW = 11, COLUMN = 2;
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "botones.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, title, 2);
    kit::write_text(w, 1, COLUMN, heading.substr(0, LINE_LIST_WIDTH));
    const int count = int(lines.size());
    const int last_top = std::max(0, count - LINE_LIST_ROWS);
    kit::write_text(
        w, QUESTION_ROW, COLUMN,
        question.empty() ? std::string_view(text::program_text(msg::ANY_KEY)) : question.substr(0, LINE_LIST_WIDTH));
    int top = 0;
    size_t last_more = 0;
    for (;;) {
        for (int r = 0; r < LINE_LIST_ROWS; ++r) {
            // Rows past the end of a short list come out blank, and the padding wipes what a
            // longer line left there before scrolling.
            std::string line = top + r < count ? lines[size_t(top + r)].substr(0, LINE_LIST_WIDTH) : std::string();
            line.resize(LINE_LIST_WIDTH, ' ');
            kit::write_text(w, FIRST_ROW + r, COLUMN, line);
        }
        // Where the list goes on, " n-m / total ", on the window's divider line when it does
        // not fit.
        if (count > LINE_LIST_ROWS) {
            std::string more = " " + std::to_string(top + 1) + "-" +
                               std::to_string(std::min(count, top + LINE_LIST_ROWS)) + " / " + std::to_string(count) +
                               "  " + text::program_text(msg::MORE_LINES) + " ";
            // Padded to the longest text so far, so that going from "10-17 / 20" back to "9-16 /
            // 20" leaves no stray character.
            more.resize(std::max<size_t>(more.size(), last_more), '\xC4');
            last_more = more.size();
            kit::write_text(w, MORE_ROW, COLUMN, more);
        }
        int key = answer_key(question.empty() ? help::LINE_LIST : help::QUESTION);
        int to = top;
        switch (key) {
        case kit::keys::UP: to = top - 1; break;
        case kit::keys::DOWN: to = top + 1; break;
        case kit::keys::PGUP: to = top - LINE_LIST_ROWS; break;
        case kit::keys::PGDN: to = top + LINE_LIST_ROWS; break;
        case kit::keys::HOME: to = 0; break;
        case kit::keys::END: to = last_top; break;
        default: kit::hide_window(w); return key;
        }
        // A key may ask for a line outside the range: with 20 lines, PgDn from top 8 asks for 16
        // and gets 12.
        top = std::clamp(to, 0, last_top);
    }
}

int ask_yes_no(std::string_view title, std::string_view heading, const std::vector<std::string>& lines,
               std::string_view question) {
    int key = show_line_list(title, heading, lines, question);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}

// The question kind changes nothing here: each gets the same window and question.
int confirm_action(uint16_t title, int /*question_kind*/) {
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    // The title number is looked up in the device texts, the question in the program's.
    kit::set_label(w, kit::SIDE_TOP, 0, text::device_text(title), 2);
    kit::write_text(w, 3, 5, text::program_text(msg::CONFIRM_OPERATION), 13);
    int key = answer_key(help::QUESTION);
    kit::hide_window(w);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}

// The number stays text, so it is shown just as it was given, even if it is not a valid number.
void show_unreachable_relay(std::string_view number) {
    std::string message = std::string(text::program_text(msg::RELAY_NUMBER_UNREACHABLE)) + " " + std::string(number);
    show_error(message.c_str());
}
