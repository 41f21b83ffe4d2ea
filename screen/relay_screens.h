#pragma once
// The screens of the exchanges with the relay: the yes/no question before a change, the progress
// bar of multi-frame exchanges and the window that names a failure.
#include <cstdint>

// Question kinds of confirm_action: they only tell the caller's purpose.
constexpr int CONFIRM_GROUP = 1;
constexpr int CONFIRM_COMMAND = 3;
constexpr int CONFIRM_INFORMATION_CLEAR = 4;

// Asks the yes/no question with the record's title: 1 yes ("S", "s", "Y", "y"), 0 no.
int confirm_action(uint16_t title, int question_kind);

// Program message of each result code 0 to 7 and 101 to 109; other codes show message 7.
uint16_t relay_error_message(uint16_t result);
// Shows the message of a result code in the error window.
void show_relay_error(uint16_t result);

// The progress bar of one multi-frame exchange: a block per frame on row 3 of the window on
// top, from column 19; past column 39 it starts again at 19. Each exchange has its own.
struct ProgressBar {
    uint16_t column = 0;
};
void step_progress(ProgressBar& bar, char operation, char subcode, uint8_t sequence);
