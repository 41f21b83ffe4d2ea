#pragma once
// The rules every screen follows: the palette, printing into windows, the title line, the error
// window, the key wait and the look of menus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/menu_look.h"
#include "kit/window.h"
#include "message_names.h"
#include "text/product_title.h"

// The program's own logical colours 17 to 33 (index 0 is logical colour 17).
extern const uint8_t PALETTE[17];

// Sets logical colours 17 to 33 to PALETTE. Runs before every window is opened.
void set_palette();

// Formats with printf rules and writes the text at row/column of the window in its current
// output colour; a row or column of -1 means where the cursor is. Returns false for no window.
bool print_at(kit::WindowId window, int row, int column, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The same into the window on top, in `colour`.
bool print_top(int row, int column, int colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The same into `window`, in `colour`.
bool print_coloured(kit::WindowId window, int row, int column, int colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Prints " Telvara 3.0 " at `row`, column 65 of the window.
void print_title(kit::WindowId window, int row);

// Characters of a line of the error window (row 3 on, column 2).
constexpr size_t ERROR_TEXT_WIDTH = 52;

// Shows `text` in the error window and returns after a key. Before the program catalogue is
// loaded the window has no top label.
void show_error(const char* text);
// The same with a second line below the text: why it happened.
void show_error(const char* text, const char* reason);
// The same with up to four lines below the text (rows 4 to 7), each cut to ERROR_TEXT_WIDTH.
void show_error(const char* text, const std::vector<std::string>& reasons);

// The same window titled as a notice rather than an error: what the user asked for happened
// (an exchange stopped with Esc).
void show_notice(const char* text, const std::vector<std::string>& lines = {});
// The error window's form with the title of program message `title` (msg::ERROR_TITLE, msg::NOTICE_TITLE).
void show_message_window(int title, const char* text, const std::vector<std::string>& reasons);

// Waits for one key: the character code for an ordinary key, 256 x scan code for one without.
int wait_key();
// True when a key is waiting.
bool key_pressed();

// The colour values are drawn in, by display_kind: logical colour 17 on a colour display ('C'),
// 24 otherwise.
int value_colour(char display_kind);
// The colour of a value that differs from what the relay holds, by display_kind: logical colour
// 18 on a colour display, 26 otherwise (each unlike the value colour of its display).
int changed_value_colour(char display_kind);
// The colour of a value in an alarm state, by display_kind: logical colour 19 (white on red) on a
// colour display, 30 otherwise.
int alarm_colour(char display_kind);
// Whether colours tell values apart: a colour display ('C') on a backend that shows colour. Where
// they do not, an alarm also carries a marker.
bool colours_shown(char display_kind);

// The eight colours every menu gets (kit/menu_look.h), by display_kind.
MenuColours menu_colours(char display_kind);
