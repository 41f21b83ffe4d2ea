#pragma once
// The look at a curve before it is sent: a window over the screen with the curve drawn on log-log
// axes in block and line characters of code page 437, its identification text and the shortest
// and longest times the relay will read from its samples.
#include <string_view>

#include "curves/curve_table.h"

// Where the window stands and how large it is.
constexpr int CURVE_PREVIEW_ROW = 1, CURVE_PREVIEW_COLUMN = 3;
constexpr int CURVE_PREVIEW_ROWS = 23, CURVE_PREVIEW_COLUMNS = 74;

// Shows the curve of `curves` (header, points and samples of a load at 60 Hz), loaded from the
// file `file` (its name as the screen shows it), and waits for a key; the help key shows the
// preview's help over it and the wait goes on. False when the key was Esc: the user does not want
// it sent. The window is gone on return.
bool preview_curve(const Curves& curves, std::string_view file);
