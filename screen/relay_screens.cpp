#include "screen/relay_screens.h"

#include <iterator>

#include "kit/screen.h"
#include "kit/window.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// Result code to program message: 0 to 7, then the link errors 101 to 109. A settings value
// with no relay form is named before anything is sent (transfer_group), not here.
constexpr uint16_t RELAY_ERROR_MESSAGES[] = {7, 552, 553, 554, 555, 556, 557, 558};
constexpr uint16_t LINK_ERROR_MESSAGES[] = {552, 543, 544, 545, 546, 547, 548, 549, 550};

constexpr uint16_t PROGRESS_FIRST_COLUMN = 19;
constexpr uint16_t PROGRESS_END_COLUMN = 40;

}  // namespace

uint16_t relay_error_message(uint16_t result) {
    if (result < std::size(RELAY_ERROR_MESSAGES)) return RELAY_ERROR_MESSAGES[result];
    if (result >= 101 && result <= 109) return LINK_ERROR_MESSAGES[result - 101];
    return 7;
}

void show_relay_error(uint16_t result) { show_error(text::program_text(relay_error_message(result))); }

int confirm_action(uint16_t title, int /*question_kind*/) {
    kit::OwnedWindow w(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::set_label(w, kit::SIDE_TOP, 0, text::device_text(title), 2);
    kit::write_text(w, 3, 5, text::program_text(501), 13);
    int key = wait_key();
    kit::hide_window(w);
    return key == 'S' || key == 's' || key == 'Y' || key == 'y';
}

void step_progress(ProgressBar& bar, char, char, uint8_t) {
    if (bar.column < PROGRESS_FIRST_COLUMN || bar.column >= PROGRESS_END_COLUMN) bar.column = PROGRESS_FIRST_COLUMN;
    kit::write_text(kit::top_window(), 3, bar.column, "\xDB ");
    ++bar.column;
    kit::flush();  // the bar moves while the line is busy, not after it
}
