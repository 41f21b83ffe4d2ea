#pragma once
// The window that says what an exchange with the relay is doing while the line is busy: what is
// read or written and where, a bar and a count of the frames of a long transfer, the seconds a
// silent relay has left before the exchange gives up, and that Esc stops it.
#include <cstdint>
#include <string>

#include "kit/window.h"

class ExchangeWindow {
public:
    // `what` ("Reading Protection settings") and `where` ("from relay 1 on COM1") are shown as
    // given, on two rows of at most EXCHANGE_TEXT_WIDTH characters.
    ExchangeWindow(std::string what, std::string where);
    ~ExchangeWindow();
    ExchangeWindow(const ExchangeWindow&) = delete;
    ExchangeWindow& operator=(const ExchangeWindow&) = delete;

    // Opens the window (once) and shows it on the terminal at once.
    void show();
    bool shown() const { return window_.get() >= 0; }
    // Frames done of `frames_total` (0: the relay decides) and bytes of `bytes_total` (0: not
    // known): a bar when a total is known, and the count of frames.
    void frames(unsigned done, unsigned frames_total, uint32_t bytes, uint32_t bytes_total);
    // The seconds left before a silent relay is given up; a negative count clears the row.
    void countdown(int seconds_left);

private:
    std::string what_, where_;
    kit::OwnedWindow window_;
    int shown_seconds_ = -1;
};

// Characters of one row of the window's text.
constexpr int EXCHANGE_TEXT_WIDTH = 52;
// Its rows in the window: what and where, the bar and count, the countdown, the hint.
constexpr int EXCHANGE_WHAT_ROW = 2, EXCHANGE_WHERE_ROW = 3, EXCHANGE_BAR_ROW = 5, EXCHANGE_WAIT_ROW = 6,
              EXCHANGE_HINT_ROW = 7;
constexpr int EXCHANGE_COLUMN = 2;
// Cells of the bar.
constexpr int EXCHANGE_BAR_CELLS = 20;
