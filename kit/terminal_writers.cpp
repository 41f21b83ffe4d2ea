/*
 * Turns runs of attribute and character cells into terminal output, either through curses or as
 * raw escape sequences. In both writers put() only collects: curses cells go into stdscr, escape
 * text into a string, and send() passes them on and settles the cursor. Each writer works out how
 * a video attribute looks on first use and keeps it in a 256-entry table, so later cells cost a
 * lookup. Cursor visibility goes through the CursorShown handed to send().
 */
#include "kit/terminal_writers.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/cp437.h"

namespace kit {

// While the state is -1 neither value matches it, so the next call tells the terminal.
void CursorShown::set(bool on) {
    int want = on ? 1 : 0;
    if (state_ == want) return;
    curs_set(want);
    // With the cursor hidden, curses may leave it wherever an update ends; once it is shown,
    // refresh() must bring it back to the place given to move().
    leaveok(stdscr, on ? FALSE : TRUE);
    state_ = want;
}

void CursesWriter::clear_terminal() { erase(); }

const CursesWriter::Style& CursesWriter::style(uint8_t attr) {
    Style& s = styles_[attr];
    if (s.ready) return s;
    TerminalLook look = look_of(attr, colours_);
    s.attrs = A_NORMAL;
    if (look.attrs & LOOK_BOLD) s.attrs |= A_BOLD;
    if (look.attrs & LOOK_REVERSE) s.attrs |= A_REVERSE;
    if (look.attrs & LOOK_UNDERLINE) s.attrs |= A_UNDERLINE;
    s.blank = look.blank;
    s.pair = 0;
    if (colour_) {
        bool created = false;
        int p = pairs_.pair(look.fg, look.bg, created);
        if (p < 0) {
            // No pairs left: keep light backgrounds told apart from dark ones.
            p = 0;
            if (look.bg % 8 >= 4 || look.bg == 2) s.attrs |= A_REVERSE;
        } else if (created) {
            init_pair(short(p), short(look.fg), short(look.bg));
        }
        s.pair = short(p);
    }
    s.ready = true;
    return s;
}

void CursesWriter::put(int row, int col, std::span<const ScreenCell> cells) {
    // A run wider than the screen (the backdrop of a wide terminal) goes in screen-wide pieces.
    while (!cells.empty()) {
        size_t n = std::min(cells.size(), std::size(line_));
        for (size_t i = 0; i < n; ++i) {
            const Style& s = style(cells[i].attr);
            wchar_t wide[2] = {s.blank ? L' ' : wchar_t(text::cp437_to_unicode(cells[i].ch)), L'\0'};
            setcchar(&line_[i], wide, s.attrs, s.pair, nullptr);
        }
        // The count is passed because line_ has no terminator; the call does not wrap at the right
        // edge.
        mvwadd_wchnstr(stdscr, row, col, line_, int(n));
        col += int(n);
        cells = cells.subspan(n);
    }
}

void CursesWriter::send(int row, int col, CursorShown& cursor) {
    cursor.set(row >= 0);
    // This must follow the cells, since putting them moves the cursor of stdscr as well.
    if (row >= 0) move(row, col);
    refresh();
}

const EscapeWriter::Look& EscapeWriter::look(uint8_t attr) {
    Look& l = looks_[attr];
    if (l.ready) return l;
    TerminalLook look = look_of(attr, colours_);
    // Starting from sgr0 makes the text independent of the look before it; colours and attributes
    // come after, or sgr0 would undo them.
    l.text = caps_.sgr0;
    if (colour_ && !caps_.setaf.empty() && !caps_.setab.empty()) {
        l.text += tiparm(caps_.setaf.c_str(), look.fg);
        l.text += tiparm(caps_.setab.c_str(), look.bg);
    }
    if (look.attrs & LOOK_BOLD) l.text += caps_.bold;
    if (look.attrs & LOOK_REVERSE) l.text += caps_.rev;
    if (look.attrs & LOOK_UNDERLINE) l.text += caps_.smul;
    l.blank = look.blank;
    l.ready = true;
    return l;
}

void EscapeWriter::cursor_to(int row, int col) {
    if (!caps_.cup.empty()) out_ += tiparm(caps_.cup.c_str(), row, col);
}

void EscapeWriter::put(int row, int col, std::span<const ScreenCell> cells) {
    cursor_to(row, col);
    for (const ScreenCell& cell : cells) {
        // The attribute carries over between runs. Cells of 0x17, 0x17, 0x1F send two looks,
        // before the first and the third cell.
        if (cell.attr != current_) {
            const Look& l = look(cell.attr);
            current_ = cell.attr;
            blank_ = l.blank;
            out_ += l.text;
        }
        if (blank_)
            out_ += ' ';
        else
            text::append_cp437_utf8(out_, cell.ch);
    }
}

void EscapeWriter::plain() {
    if (current_ < 0) return;
    out_ += plain_;
    current_ = -1;
}

void EscapeWriter::send(int row, int col, CursorShown& cursor) {
    if (row >= 0) cursor_to(row, col);
    // The cursor is hidden before the cells are drawn and shown after it is in its place.
    if (row < 0) cursor.set(false);
    // A write may take only part: of 5000 bytes, a first write of 4096 leaves 904 for the next
    // round.
    for (size_t done = 0; done < out_.size();) {
        ssize_t n = write(STDOUT_FILENO, out_.data() + done, out_.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            if (poll(&p, 1, 100) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
        } else {
            break;  // the terminal is gone: the next key wait finds it so
        }
    }
    // Whatever a broken-off write left is dropped too, not sent again with the next update.
    out_.clear();
    if (row >= 0) cursor.set(true);
}

std::string EscapeWriter::take() {
    std::string out;
    out.swap(out_);
    return out;
}

}  // namespace kit
