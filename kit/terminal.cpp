#include "kit/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kit/key_decoder.h"
#include "kit/screen_fit.h"
#include "kit/terminal_colours.h"
#include "kit/terminal_writers.h"
#include "os/line_wait.h"
#include "os/signals.h"
#include "os/terminal_key.h"
#include "text/shown_text.h"

namespace kit {
namespace {

// How long the rest of an escape sequence may take before a lone Esc is the Esc key.
constexpr auto ESC_WAIT = std::chrono::milliseconds(25);

// A capability string of the terminal, or "" when it has none.
std::string capability(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    // Padding ("$<5>") is for real terminals' timing; plain writes cannot honour it.
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end;
                continue;
            }
        }
        out.push_back(*p);
    }
    return out;
}

void write_all(const std::string& s) {
    std::fputs(s.c_str(), stdout);
    std::fflush(stdout);
}

// The terminal's key sequences from its terminfo entry, for terminals whose keys the built-in
// decoding does not know.
void learn_terminal_keys(KeyDecoder& d) {
    static const struct {
        const char* cap;
        int code;
    } KEYS[] = {
        {"kcuu1", keys::UP},         {"kcud1", keys::DOWN}, {"kcub1", keys::LEFT},     {"kcuf1", keys::RIGHT},
        {"kpp", keys::PGUP},         {"knp", keys::PGDN},   {"khome", keys::HOME},     {"kend", keys::END},
        {"kich1", keys::INS},        {"kdch1", keys::DEL},  {"kcbt", keys::SHIFT_TAB}, {"kLFT5", keys::CTRL_LEFT},
        {"kRIT5", keys::CTRL_RIGHT},
    };
    for (const auto& k : KEYS) d.add_sequence(capability(k.cap), k.code);
    for (int n = 1; n <= 10; ++n) d.add_sequence(capability(("kf" + std::to_string(n)).c_str()), keys::fn(n));
}

// The grid is drawn in Unicode; a terminal that is not run in a UTF-8 locale is still most
// likely a UTF-8 one today, so the character type falls back to C.UTF-8. Only LC_CTYPE changes:
// numbers keep being formatted the C way.
void choose_character_locale() {
    if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C");
    const char* set = nl_langinfo(CODESET);
    if (set && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0)) return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "");
}

// Per row of the screen, the columns of the cells not yet handed to the terminal (none when
// from > to).
struct RowDamage {
    int from[SCREEN_ROWS], to[SCREEN_ROWS];
    static RowDamage whole() {
        RowDamage d;
        for (int r = 0; r < SCREEN_ROWS; ++r) d.from[r] = 0, d.to[r] = SCREEN_COLS - 1;
        return d;
    }
    void add(int r, int first, int last) {
        from[r] = std::min(from[r], first);
        to[r] = std::max(to[r], last);
    }
    void take(int r) {
        from[r] = SCREEN_COLS;
        to[r] = -1;
    }
};

class TerminalBackend;
TerminalBackend* live_backend = nullptr;

class TerminalBackend : public Backend {
public:
    TerminalBackend() = default;
    ~TerminalBackend() override {
        restore(false);
        if (live_backend == this) {
            live_backend = nullptr;
            os::set_line_wait_work(nullptr, nullptr);
            os::set_line_wait_input(-1);
        }
        if (screen_) delscreen(screen_);
    }

    bool start();
    bool colour_display() const override { return colour_; }
    void present(const Grid& grid) override;
    int read_key() override;
    bool key_waiting() override;
    bool key_within(int64_t ns) override;
    void restore(bool clear) override;
    void beep() override {
        if (active_) ::beep();
    }
    void wait_key_given_back() override { os::wait_terminal_key(); }
    void set_too_small_texts(const TooSmallTexts& texts) override { too_small_texts_ = texts; }
    // Sends the screen last presented, when it has not gone out yet.
    void show_presented();

private:
    // The screen as it stands, whole, for the user's own screen once curses has ended.
    std::string screen_copy();

    void resume();
    void act_on_signals();
    void resize();
    // Tells curses the terminal's size as the system has it now.
    void read_size();
    // A terminal smaller than 80 x 25 is asked to grow (xterm's window-size control) once, at the
    // start, and nothing is waited for: the answer, when there is one, is the resize it causes.
    void ask_for_full_size();
    // True when the terminal's size now differs from the one it had when asked to grow.
    bool size_changed_since_asked() const {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return false;
        return ws.ws_row != asked_from_rows_ || ws.ws_col != asked_from_cols_;
    }
    // The backdrop around the screen, in the terminal cells a larger terminal has beside and
    // below it (after an erase).
    void draw_backdrop(CellWriter& w);
    // Shows the grid on the terminal as it fits now: the notice of a terminal too small, or the
    // screen painted through the writer of the terminal (see own_output_).
    void render();
    // Hands `w` the cells of the grid not yet handed (all of them after an erase) and the cursor,
    // and has it update the terminal.
    void paint(CellWriter& w);
    // Hands `w` the cells of the shown rows that `damage` holds and takes them off it; the last
    // terminal row handed, -1 when none was.
    int paint_rows(CellWriter& w, RowDamage& damage);
    void set_cursor_visible(bool on) { cursor_.set(on); }
    // Reads what the terminal has sent, waiting up to `timeout_ms` (-1: until something comes).
    void wait_input(int timeout_ms);
    // The next key from the bytes read, taking an Esc wait that has run out as Esc. Keys typed
    // while the terminal is too small are dropped: the user cannot see what they would do.
    std::optional<int> decoded_key();

    SCREEN* screen_ = nullptr;
    bool active_ = false;
    bool colour_ = false;
    int colours_ = 0;
    KeyDecoder decoder_;
    std::optional<int> held_key_;
    std::chrono::steady_clock::time_point last_input_{};
    Grid shown_{};
    // The screen presented and not yet sent: it goes out when the program next waits, for a key
    // or for the serial line, so that a frame about to be sent never waits for the terminal.
    Grid presented_{};
    bool have_presented_ = false;
    // The cells changed since they were last handed to the terminal.
    RowDamage damage_ = RowDamage::whole();
    // The cursor as the terminal was last told it (row, column; -1 hidden).
    int told_cursor_row_ = -2, told_cursor_col_ = -2;
    bool too_small_ = false;
    TooSmallTexts too_small_texts_;  // the notice's texts, in the program's language once given
    bool need_erase_ = true;
    // Where the screen stands on the terminal (kit/screen_fit.h); a change draws it whole.
    ScreenFit fit_{};
    // The size the terminal had before it was asked to grow; 0 when it was not asked.
    int asked_from_rows_ = 0, asked_from_cols_ = 0;
    CursorShown cursor_;
    termios saved_modes_{};
    bool have_modes_ = false;
    std::string crash_reset_;
    std::string clear_screen_;
    // The screen's updates are written straight to the terminal, the changed cells with one cursor
    // address per changed run, rather than through curses, whose cursor-movement optimisation
    // costs far more than the few bytes it saves here. Curses keeps the modes, the alternate
    // screen, the size notice and the restore. Used when the terminal addresses the cursor and
    // writing its last cell cannot scroll the screen.
    bool own_output_ = false;
    CursesWriter curses_;
    EscapeWriter escapes_;  // also the writer of the screen's copy
    bool alternate_screen_ = false;
};

bool TerminalBackend::start() {
    choose_character_locale();
    // Ours before curses starts, so that curses keeps its hands off these signals.
    os::install_signal_handlers();
    have_modes_ = tcgetattr(STDIN_FILENO, &saved_modes_) == 0;
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return false;
    set_term(screen_);

    if (has_colors() && start_color() == OK) colours_ = COLORS;
    colour_ = colours_ >= 8;
    // Pair 0 stays the terminal's own colours, for what lies outside the 80 x 25 screen and for
    // the bottom line that ending curses blanks. White on black then takes a pair of its own.
    bool zero_is_ours = !colour_ || use_default_colors() != OK;
    curses_ = CursesWriter(colours_, colour_, PairTable(COLOR_PAIRS < 32767 ? COLOR_PAIRS : 32767, zero_is_ours));
    cbreak();
    noecho();
    nonl();
    // Ctrl+S accepts a form: output flow control must not take it (and Ctrl+Q) from the keys.
    // Curses keeps these modes as the program's, given up and taken again with the screen.
    if (termios modes{}; tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~tcflag_t(IXON);
        if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
    }
    typeahead(-1);  // keys are read here, not by curses: it must not cut updates short
    intrflush(stdscr, FALSE);
    set_escdelay(int(ESC_WAIT.count()));
    learn_terminal_keys(decoder_);

    clear_screen_ = capability("clear");
    EscapeCapabilities caps{capability("cup"),  clear_screen_,       capability("sgr0"),
                            capability("op"),   capability("setaf"), capability("setab"),
                            capability("bold"), capability("rev"),   capability("smul")};
    own_output_ = !caps.cup.empty() && (tigetflag("am") <= 0 || tigetflag("xenl") > 0);
    escapes_ = EscapeWriter(std::move(caps), colours_, colour_);
    alternate_screen_ = !capability("smcup").empty() && !capability("rmcup").empty();
    crash_reset_ =
        capability("sgr0") + capability("op") + capability("cnorm") + capability("rmkx") + capability("rmcup");
    os::set_crash_restore(STDOUT_FILENO, crash_reset_, have_modes_ ? &saved_modes_ : nullptr);
    // Curses sends what it has after every cursor move until it has once been ended and taken up
    // again: taken up here, its updates go to the terminal in one write each.
    endwin();
    doupdate();
    ask_for_full_size();
    active_ = true;
    need_erase_ = true;
    set_cursor_visible(false);
    live_backend = this;
    os::set_line_wait_work([](void* b) { static_cast<TerminalBackend*>(b)->show_presented(); }, this);
    // The keyboard is watched in every wait for the line: a key ends it, and a wait that found
    // none spares the next look for a key.
    os::set_line_wait_input(STDIN_FILENO);
    static bool at_exit = false;
    if (!at_exit) {
        at_exit = true;
        std::atexit([] {
            if (live_backend) live_backend->restore(false);
        });
    }
    return true;
}

void TerminalBackend::resume() {
    if (active_) return;
    os::set_crash_restore(STDOUT_FILENO, crash_reset_, have_modes_ ? &saved_modes_ : nullptr);
    active_ = true;
    cursor_.forget();
    need_erase_ = true;
    clearok(curscr, TRUE);
    if (own_output_) doupdate();  // takes curses up again: modes, the alternate screen
    resize();                     // the size may have changed while curses was away
    clearok(curscr, TRUE);
}

void TerminalBackend::restore(bool clear) {
    if (!active_) return;
    // A screen presented is sent late, never dropped: drawn before the screen is left, or part of
    // the copy the launcher finds.
    if (have_presented_ && clear) show_presented();
    if (have_presented_) {
        shown_ = presented_;
        have_presented_ = false;
    }
    if (!active_) return;  // a signal that came while it was sent ended curses already
    active_ = false;
    if (clear) {
        erase();
        refresh();
    }
    curs_set(1);
    endwin();
    // Leaving the alternate screen brings the user's own screen back as it was; a terminal
    // without one is cleared instead.
    if (clear) {
        if (!alternate_screen_) write_all(clear_screen_);
        // The user's terminal gets its own size back when it took the one asked for; the
        // launcher keeps the full screen.
        if (asked_from_rows_ > 0 && size_changed_since_asked())
            write_all("\x1b[8;" + std::to_string(asked_from_rows_) + ";" + std::to_string(asked_from_cols_) + "t");
        asked_from_rows_ = 0;
    } else if (!too_small_) {
        write_all(screen_copy());
    }
    os::clear_crash_restore();
}

std::string TerminalBackend::screen_copy() {
    // Ending curses leaves the terminal's alternate screen for the one the user had before; the
    // screen as it stands is drawn there again, so that what comes next (the launcher) finds it.
    escapes_.append(capability("sgr0") + clear_screen_);
    RowDamage all = RowDamage::whole();
    int last_row = std::max(paint_rows(escapes_, all), 0);
    escapes_.plain();
    escapes_.cursor_to(last_row, 0);
    return escapes_.take();
}

void TerminalBackend::act_on_signals() {
    os::drain_wake();
    if (int sig = os::termination_signal()) {
        restore(true);
        os::end_by_signal(sig);
    }
    if (os::take_continued() && active_) {
        // Stopped and continued: the shell had the terminal meanwhile. Curses is ended and taken
        // up again (its modes, the alternate screen, the keypad), and the screen drawn whole.
        endwin();
        active_ = false;
        resume();
        os::take_resize();
        return;
    }
    if (os::take_resize() && active_) resize();
}

void TerminalBackend::read_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
}

void TerminalBackend::ask_for_full_size() {
    read_size();
    std::string request = size_request(LINES, COLS);
    if (request.empty()) return;
    asked_from_rows_ = LINES;
    asked_from_cols_ = COLS;
    // Nothing is waited for: a terminal that honours it resizes, and the resize draws the screen
    // again; one that does not is used as it is.
    write_all(request);
}

void TerminalBackend::resize() {
    read_size();
    need_erase_ = true;
    clearok(curscr, TRUE);
    render();
}

void TerminalBackend::render() {
    if (!active_) return;
    ScreenFit fit = fit_screen(shown_, LINES, COLS, fit_.folded);
    if (!(fit == fit_)) {
        fit_ = fit;
        need_erase_ = true;
    }
    if (fit_.too_small) {
        erase();
        // Every line fits 40 columns; the first one alone tells both sizes.
        auto size = [](int cols, int rows) { return std::to_string(cols) + "x" + std::to_string(rows); };
        std::string line = too_small_texts_.size_lead + size(COLS, LINES) + too_small_texts_.needs +
                           size(MIN_TERMINAL_COLS, MIN_TERMINAL_ROWS);
        const std::string* const rest[] = {&too_small_texts_.enlarge, &too_small_texts_.end_key};
        mvaddnstr(0, 0, line.c_str(), COLS);
        for (int r = 1; r <= 2 && r < LINES; ++r) mvaddnstr(r, 0, rest[r - 1]->c_str(), COLS);
        set_cursor_visible(false);
        if (own_output_) clearok(curscr, TRUE);  // what curses last drew is not what is shown
        refresh();
        too_small_ = true;
        need_erase_ = true;
        return;
    }
    too_small_ = false;
    if (own_output_)
        paint(escapes_);
    else
        paint(curses_);
}

void TerminalBackend::paint(CellWriter& w) {
    if (need_erase_) {
        w.clear_terminal();
        need_erase_ = false;
        draw_backdrop(w);
        damage_ = RowDamage::whole();
        told_cursor_row_ = told_cursor_col_ = -2;
    }
    bool handed = paint_rows(w, damage_) >= 0;
    w.plain();
    bool cursor = shown_.cursor_visible && fit_.row_of(shown_.cursor_row) >= 0 && shown_.cursor_col >= 0 &&
                  shown_.cursor_col < SCREEN_COLS;
    int cursor_row = cursor ? fit_.row_of(shown_.cursor_row) : -1;
    int cursor_col = cursor ? fit_.left + shown_.cursor_col : -1;
    if (!handed && cursor_row == told_cursor_row_ && cursor_col == told_cursor_col_) return;  // nothing to send
    told_cursor_row_ = cursor_row;
    told_cursor_col_ = cursor_col;
    w.send(cursor_row, cursor_col, cursor_);
}

int TerminalBackend::paint_rows(CellWriter& w, RowDamage& damage) {
    int last = -1;
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        if (damage.from[r] > damage.to[r]) continue;
        if (int tr = fit_.row_of(r); tr >= 0) {
            const ScreenCell* row = shown_.cells[r];
            w.put(tr, fit_.left + damage.from[r],
                  std::span(row + damage.from[r], size_t(damage.to[r] - damage.from[r] + 1)));
            last = tr;
        }
        damage.take(r);
    }
    return last;
}

void TerminalBackend::draw_backdrop(CellWriter& w) {
    int shown_rows = fit_.folded >= 0 ? SCREEN_ROWS - 1 : SCREEN_ROWS;
    if (fit_.rows <= shown_rows && fit_.cols <= SCREEN_COLS) return;
    const std::vector<ScreenCell> backdrop(size_t(fit_.cols), fit_.backdrop);
    // Runs of the backdrop: whole rows above and below the screen, the sides beside it.
    auto run = [&](int row, int from, int to) {
        if (from > to) return;
        w.put(row, from, std::span(backdrop.data(), size_t(to - from + 1)));
        w.plain();
    };
    for (int r = 0; r < fit_.rows; ++r) {
        if (r < fit_.top || r >= fit_.top + shown_rows) {
            run(r, 0, fit_.cols - 1);
        } else {
            run(r, 0, fit_.left - 1);
            run(r, fit_.left + SCREEN_COLS, fit_.cols - 1);
        }
    }
}

bool TerminalBackend::key_within(int64_t ns) {
    show_presented();
    resume();
    if (held_key_) return true;
    auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
    for (;;) {
        act_on_signals();
        if ((held_key_ = decoded_key())) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (decoder_.pending()) {
            auto esc =
                std::chrono::duration_cast<std::chrono::milliseconds>(ESC_WAIT - (now - last_input_)).count() + 1;
            left = std::min<long long>(left, std::max<long long>(esc, 1));
        }
        wait_input(int(left));
    }
}

void TerminalBackend::present(const Grid& grid) {
    presented_ = grid;
    have_presented_ = true;
}

void TerminalBackend::show_presented() {
    if (!have_presented_) return;
    have_presented_ = false;
    const Grid& grid = presented_;
    // Only the cells that differ from the grid last shown are handed on: a screen where little
    // changed costs little, whatever the kit recomposed.
    for (int r = 0; r < SCREEN_ROWS; ++r) {
        const ScreenCell* now = grid.cells[r];
        ScreenCell* was = shown_.cells[r];
        if (std::memcmp(now, was, sizeof grid.cells[r]) == 0) continue;
        int first = 0, last = SCREEN_COLS - 1;
        while (now[first] == was[first]) ++first;
        while (now[last] == was[last]) --last;
        std::memcpy(was + first, now + first, size_t(last - first + 1) * sizeof(ScreenCell));
        damage_.add(r, first, last);
    }
    shown_.cursor_row = grid.cursor_row;
    shown_.cursor_col = grid.cursor_col;
    shown_.cursor_visible = grid.cursor_visible;
    shown_.backdrop = grid.backdrop;
    resume();
    act_on_signals();
    render();
}

void TerminalBackend::wait_input(int timeout_ms) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {os::wake_descriptor(), POLLIN, 0}};
    int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (n <= 0) return;  // timed out, or a signal: the caller looks at the flags
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[256];
        ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got > 0) {
            decoder_.feed(std::string_view(buf, size_t(got)));
            last_input_ = std::chrono::steady_clock::now();
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone: end as a hang-up would.
            restore(false);
            os::end_by_signal(SIGHUP);
        }
    }
}

std::optional<int> TerminalBackend::decoded_key() {
    for (;;) {
        std::optional<int> k = decoder_.next();
        if (!k && decoder_.pending() && std::chrono::steady_clock::now() - last_input_ >= ESC_WAIT)
            k = decoder_.expire();
        if (!k) return std::nullopt;
        if (!too_small_) return k;
    }
}

int TerminalBackend::read_key() {
    show_presented();
    resume();
    if (held_key_) {
        int k = *held_key_;
        held_key_.reset();
        return k;
    }
    for (;;) {
        act_on_signals();
        if (std::optional<int> k = decoded_key()) return *k;
        int timeout = -1;
        if (decoder_.pending()) {
            auto left = ESC_WAIT - (std::chrono::steady_clock::now() - last_input_);
            timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
            if (timeout < 1) timeout = 1;
        }
        wait_input(timeout);
    }
}

bool TerminalBackend::key_waiting() {
    show_presented();
    resume();
    if (held_key_) return true;
    act_on_signals();
    // A wait for the line that watched the keyboard since the last look and found nothing has
    // looked for this one (a key that came since is found by the next wait or look).
    if (!os::take_line_input_quiet() || decoder_.pending()) wait_input(0);
    held_key_ = decoded_key();
    return held_key_.has_value();
}

}  // namespace

}  // namespace kit

// The terminal description's own interface, last: its capability macros (lines, columns, ...)
// would stand in the way of the code above.
#include <ncursesw/term.h>

namespace kit {
namespace {

// TERM as it may be shown: its control characters escaped, and not too many of them, so that a
// hostile value cannot send control sequences to the terminal.
std::string shown_type(const char* type) {
    std::string_view t(type);
    std::string out = text::terminal_text(t.substr(0, 40));
    if (t.size() > 40) out += "...";
    return out;
}

constexpr const char* SET_TERM = "\nSet TERM to the type of your terminal, e.g. TERM=xterm-256color.";

}  // namespace

TerminalCheck check_terminal() {
    TerminalCheck check;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        check.fault = TerminalFault::not_a_terminal;
        check.message = "standard input and output must be a terminal";
        return check;
    }
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        check.fault = TerminalFault::no_type;
        check.message = std::string("the terminal type is not set (TERM is unset or empty).") + SET_TERM;
        return check;
    }
    int err = 0;
    if (setupterm(type, STDOUT_FILENO, &err) != OK) {
        // 1: a hardcopy type; 0: not found (or too generic to be used); -1: no descriptions at all.
        check.fault = err == 1 ? TerminalFault::incapable_type : TerminalFault::unknown_type;
        if (err == 1)
            check.message = "the terminal type TERM=" + shown_type(type) + " is a printing terminal." + SET_TERM;
        else if (err < 0)
            check.message = "no terminal descriptions (terminfo) are installed for TERM=" + shown_type(type) +
                            ".\nInstall them (Debian: ncurses-base and ncurses-term).";
        else
            check.message =
                "the terminal type TERM=" + shown_type(type) + " is unknown here (no terminfo entry)." + SET_TERM;
        return check;
    }
    // A full screen needs the cursor placed anywhere; a generic or hardcopy type cannot.
    char* cup = tigetstr("cup");
    bool capable = cup != nullptr && cup != reinterpret_cast<char*>(-1) && tigetflag("hc") <= 0 && tigetflag("gn") <= 0;
    del_curterm(cur_term);
    if (!capable) {
        check.fault = TerminalFault::incapable_type;
        check.message =
            "the terminal type TERM=" + shown_type(type) + " cannot place the cursor for a full screen." + SET_TERM;
    }
    return check;
}

std::unique_ptr<Backend> make_terminal_backend() {
    if (check_terminal().fault != TerminalFault::none) return nullptr;
    auto b = std::make_unique<TerminalBackend>();
    if (!b->start()) return nullptr;
    return b;
}

}  // namespace kit
