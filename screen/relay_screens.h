#pragma once
// The screens of the exchanges with the relay: the yes/no question before a change and the window
// that names a failure (the window of an exchange in progress: screen/exchange_window.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "settings/write_check.h"

// Question kinds of confirm_action: they only tell the caller's purpose.
constexpr int CONFIRM_GROUP = 1;
constexpr int CONFIRM_COMMAND = 3;
constexpr int CONFIRM_INFORMATION_CLEAR = 4;

// Asks the yes/no question with the record's title: 1 yes ("S", "s", "Y", "y"), 0 no.
int confirm_action(uint16_t title, int question_kind);

// A list of lines in the window "botones.win" (the window's 13 rows hold 8 lines at a time; Up,
// Down, PgUp, PgDn, Home and End scroll a longer list), under `title` on the top frame and
// `heading` on the first row, with `question` (or, when empty, program message 768) on the last
// row. Returns the first key that is not a scrolling key.
int show_line_list(std::string_view title, std::string_view heading, const std::vector<std::string>& lines,
                   std::string_view question);
// The same as a yes/no question: 1 for "S", "s", "Y" or "y", 0 for any other key.
int ask_yes_no(std::string_view title, std::string_view heading, const std::vector<std::string>& lines,
               std::string_view question);
// The lines the list window shows at a time.
constexpr int LINE_LIST_ROWS = 8;
// The columns a line of the list window may take: LINE_LIST_WIDTH (settings/write_check.h).

// Shows the message of a result code (protocol/failure_messages.h) in the error window.
void show_relay_error(uint16_t result);

// Says in the error window that the line cannot address relay `number` (as the user or the file
// gave it), with the numbers it can address.
void show_unreachable_relay(std::string_view number);
