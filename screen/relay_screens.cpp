#include "screen/relay_screens.h"

#include <algorithm>
#include <iterator>

#include "kit/screen.h"
#include "kit/window.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// Result code to program message: 0 to 7, then the link errors 101 to 112 (the last three the
// line's own: a device server that closed the connection or speaks telnet, no port open). A
// settings value with no relay form is named before anything is sent (transfer_group), not here.
constexpr uint16_t RELAY_ERROR_MESSAGES[] = {7, 552, 553, 554, 555, 556, 557, 558};
constexpr uint16_t LINK_ERROR_MESSAGES[] = {552, 543, 544, 545, 546, 547, 548, 549, 550, 1250, 1251, 1252};
// A group read whose reply left out items asked for (the engine's result 257).
constexpr uint16_t RESULT_INCOMPLETE_READ = 257;
constexpr uint16_t INCOMPLETE_READ_MESSAGE = 1112;

}  // namespace

uint16_t relay_error_message(uint16_t result) {
    if (result < std::size(RELAY_ERROR_MESSAGES)) return RELAY_ERROR_MESSAGES[result];
    if (result >= 101 && result < 101 + std::size(LINK_ERROR_MESSAGES)) return LINK_ERROR_MESSAGES[result - 101];
    if (result == RESULT_INCOMPLETE_READ) return INCOMPLETE_READ_MESSAGE;
    return 7;
}

void show_relay_error(uint16_t result) { show_error(text::program_text(relay_error_message(result))); }

int show_line_list(std::string_view title, std::string_view heading, const std::vector<std::string>& lines,
                   std::string_view question) {
    constexpr int FIRST_ROW = 2, MORE_ROW = 10, QUESTION_ROW = 11, COLUMN = 2;
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "botones.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, title, 2);
    kit::write_text(w, 1, COLUMN, heading.substr(0, LINE_LIST_WIDTH));
    const int count = int(lines.size());
    const int last_top = std::max(0, count - LINE_LIST_ROWS);
    kit::write_text(w, QUESTION_ROW, COLUMN,
                    question.empty() ? std::string_view(text::program_text(768)) : question.substr(0, LINE_LIST_WIDTH));
    int top = 0;
    size_t last_more = 0;
    for (;;) {
        for (int r = 0; r < LINE_LIST_ROWS; ++r) {
            std::string line = top + r < count ? lines[size_t(top + r)].substr(0, LINE_LIST_WIDTH) : std::string();
            line.resize(LINE_LIST_WIDTH, ' ');
            kit::write_text(w, FIRST_ROW + r, COLUMN, line);
        }
        // Where the list goes on, " n-m / total ", on the window's divider line when it does
        // not fit.
        if (count > LINE_LIST_ROWS) {
            std::string more = " " + std::to_string(top + 1) + "-" + std::to_string(std::min(count, top + LINE_LIST_ROWS)) +
                               " / " + std::to_string(count) + "  " + text::program_text(769) + " ";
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
            default:
                kit::hide_window(w);
                return key;
        }
        top = std::clamp(to, 0, last_top);
    }
}

int ask_yes_no(std::string_view title, std::string_view heading, const std::vector<std::string>& lines,
               std::string_view question) {
    int key = show_line_list(title, heading, lines, question);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}

int confirm_action(uint16_t title, int /*question_kind*/) {
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, text::device_text(title), 2);
    kit::write_text(w, 3, 5, text::program_text(501), 13);
    int key = answer_key(help::QUESTION);
    kit::hide_window(w);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}
