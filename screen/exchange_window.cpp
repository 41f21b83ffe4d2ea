/*
 * Shows how an exchange is getting on in the "centro.win" window, with a row for each kind of
 * news. Nothing is on screen until show() opens the window; until then frames() and countdown()
 * return at once, so a caller may report progress without asking first. Each text is written at
 * full row width over the old one, then flushed to the terminal.
 */
#include "screen/exchange_window.h"

#include <algorithm>

#include "kit/screen.h"
#include "message_names.h"
#include "screen/window_library.h"
#include "text/catalog.h"

namespace {

// `text` cut or padded to one row of the window, so that a shorter text blanks a longer one.
std::string row_text(std::string text) {
    text.resize(EXCHANGE_TEXT_WIDTH, ' ');
    return text;
}

}  // namespace

ExchangeWindow::ExchangeWindow(std::string what, std::string where)
    : what_(std::move(what)), where_(std::move(where)) {}

ExchangeWindow::~ExchangeWindow() {
    if (shown()) kit::hide_window(window_);
}

void ExchangeWindow::show() {
    if (shown()) return;
    window_ = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "centro.win"));
    kit::write_text(window_, EXCHANGE_WHAT_ROW, EXCHANGE_COLUMN, row_text(what_));
    kit::write_text(window_, EXCHANGE_WHERE_ROW, EXCHANGE_COLUMN, row_text(where_));
    kit::write_text(window_, EXCHANGE_HINT_ROW, EXCHANGE_COLUMN, row_text(text::program_text(msg::ESC_STOPS)));
    kit::flush();
}

void ExchangeWindow::frames(unsigned done, unsigned frames_total, uint32_t bytes, uint32_t bytes_total) {
    if (!shown()) return;
    std::string line;
    unsigned filled = 0;
    // Bytes decide the bar when their total is known, frames otherwise: 300 of 1200 bytes give 300
    // * 20 / 1200 = 5 filled cells. The min keeps a count beyond its total at 20 cells; more would
    // make the unsigned subtraction below wrap round.
    bool bar = bytes_total > 0 || frames_total > 1;
    if (bytes_total > 0)
        filled = unsigned(std::min<uint64_t>(bytes, bytes_total) * EXCHANGE_BAR_CELLS / bytes_total);
    else if (frames_total > 1)
        filled = std::min(done, frames_total) * EXCHANGE_BAR_CELLS / frames_total;
    if (bar) {
        line.assign(filled, '\xDB');
        line.append(EXCHANGE_BAR_CELLS - filled, '\xB0');
        line += "  ";
    }
    line += text::program_text(msg::FRAME) + std::to_string(done);
    if (frames_total > 1) line += text::program_text(msg::OF) + std::to_string(frames_total);
    kit::write_text(window_, EXCHANGE_BAR_ROW, EXCHANGE_COLUMN, row_text(line));
    kit::flush();
}

void ExchangeWindow::countdown(int seconds_left) {
    // A repeated count is not redrawn, so this may be called many times a second. The stored count
    // starts at -1, so a first call with -1 draws nothing.
    if (!shown() || seconds_left == shown_seconds_) return;
    shown_seconds_ = seconds_left;
    std::string line;
    if (seconds_left >= 0)
        line = text::program_text(msg::NO_ANSWER_YET) + std::to_string(seconds_left) + text::program_text(msg::SECONDS);
    kit::write_text(window_, EXCHANGE_WAIT_ROW, EXCHANGE_COLUMN, row_text(line));
    kit::flush();
}
