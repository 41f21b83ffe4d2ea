#pragma once
// The two ways the terminal backend (kit/terminal.cpp) sends the screen's cells to the terminal,
// behind the one interface its paint loop draws through: curses, which keeps its own copy of the
// terminal and sends what changed when refreshed, and the escape sequences of the terminal's
// description written straight to it, one cursor address per run of cells.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <ncursesw/curses.h>

#include "kit/screen.h"
#include "kit/terminal_colours.h"

namespace kit {

// The terminal's cursor shown or hidden, as it was last told; curses sends a change at once.
class CursorShown {
public:
    void set(bool on);
    // What the terminal shows is not known (it was given back): the next set() tells it.
    void forget() { state_ = -1; }

private:
    int state_ = -1;
};

// What the paint loop hands a writer for one update: the terminal cleared (after an erase), runs
// of cells, the plain look again, and the cursor, with which the update goes out.
class CellWriter {
public:
    virtual ~CellWriter() = default;
    virtual void clear_terminal() = 0;
    // `cells`, shown from terminal row `row`, column `col` rightwards.
    virtual void put(int row, int col, std::span<const ScreenCell> cells) = 0;
    // The terminal's own look, after the cells put since the last one.
    virtual void plain() = 0;
    // The cursor at terminal row `row`, column `col`, or hidden when `row` < 0; sends the update.
    virtual void send(int row, int col, CursorShown& cursor) = 0;
};

// Through curses: the cells go into its screen, the update is its refresh.
class CursesWriter : public CellWriter {
public:
    CursesWriter() = default;
    // `colours` as curses has them after it started; pairs from `pairs` when `colour`.
    CursesWriter(int colours, bool colour, PairTable pairs)
        : colours_(colours), colour_(colour), pairs_(std::move(pairs)) {}
    void clear_terminal() override;
    void put(int row, int col, std::span<const ScreenCell> cells) override;
    void plain() override {}
    void send(int row, int col, CursorShown& cursor) override;

private:
    struct Style {
        attr_t attrs = A_NORMAL;
        short pair = 0;
        bool blank = false;
        bool ready = false;
    };
    const Style& style(uint8_t attr);

    int colours_ = 0;
    bool colour_ = false;
    PairTable pairs_{0};
    Style styles_[256];
    cchar_t line_[SCREEN_COLS];
};

// The capability strings of the terminal's description the escape writer sends, padding taken
// out; an empty one is a capability the terminal lacks.
struct EscapeCapabilities {
    std::string cup, clear, sgr0, op, setaf, setab, bold, rev, smul;
};

// Straight to the terminal: each run of cells is a cursor address and the cells' text, a video
// attribute's look sent where it changes; the update is one write.
class EscapeWriter : public CellWriter {
public:
    EscapeWriter() = default;
    // Looks for a terminal of `colours` colours, in colour when `colour`.
    EscapeWriter(EscapeCapabilities caps, int colours, bool colour)
        : caps_(std::move(caps)), plain_(caps_.sgr0 + caps_.op), colours_(colours), colour_(colour) {}
    void clear_terminal() override { out_ += plain_ + caps_.clear; }
    void put(int row, int col, std::span<const ScreenCell> cells) override;
    void plain() override;
    // Writes the update to standard output; the cursor is hidden while the cells are drawn.
    void send(int row, int col, CursorShown& cursor) override;

    // Bytes of the update as they are.
    void append(std::string_view bytes) { out_ += bytes; }
    void cursor_to(int row, int col);
    // The update not sent, taken from the writer.
    std::string take();

private:
    struct Look {
        std::string text;  // from the plain state
        bool blank = false;
        bool ready = false;
    };
    const Look& look(uint8_t attr);

    EscapeCapabilities caps_;
    std::string plain_;
    int colours_ = 0;
    bool colour_ = false;
    Look looks_[256];
    int current_ = -1;    // the attribute the terminal shows; -1 its own look
    bool blank_ = false;  // cells of `current_` show as blanks
    std::string out_;
};

}  // namespace kit
