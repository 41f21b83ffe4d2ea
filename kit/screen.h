#pragma once
// The composed 80 x 25 screen and the backends that show it and read the keyboard.
#include <cstdint>
#include <string>

#include "kit/window.h"

namespace kit {

struct ScreenCell {
    uint8_t ch;    // CP437 character
    uint8_t attr;  // video attribute: background in the high four bits, foreground in the low
    bool operator==(const ScreenCell&) const = default;
};

struct Grid {
    ScreenCell cells[SCREEN_ROWS][SCREEN_COLS];
    int cursor_row = 0;
    int cursor_col = 0;
    bool cursor_visible = false;
    // What stands around the screen on a larger terminal: the fill of the bottom window (the
    // program's background), blank without one.
    ScreenCell backdrop{' ', 0x07};
};

// A set of screen rows: bit r stands for row r.
using RowSet = uint32_t;
constexpr RowSet ALL_ROWS = (RowSet(1) << SCREEN_ROWS) - 1;

// Composes the stack of shown windows, bottom to top, onto `grid`: cells through the colour
// table, frames' labels, shadows, and the cursor of the top window when it shows one.
void compose(Grid& grid);
// The same for the rows of `rows` only; the other rows of `grid` are left as they are (the cursor
// is always worked out again).
void compose_rows(Grid& grid, RowSet rows);

// DOS key codes returned by read_key: the character code (CP437) for an ordinary key, 256 x
// scan code for a key without a character.
namespace keys {
constexpr int ENTER = 13;
constexpr int ESC = 27;
constexpr int BACKSPACE = 8;
constexpr int TAB = 9;
constexpr int CLEAR_FIELD = 0x000B;
constexpr int UP = 0x4800;
constexpr int DOWN = 0x5000;
constexpr int LEFT = 0x4B00;
constexpr int RIGHT = 0x4D00;
constexpr int PGUP = 0x4900;
constexpr int PGDN = 0x5100;
constexpr int HOME = 0x4700;
constexpr int END = 0x4F00;
constexpr int INS = 0x5200;
constexpr int DEL = 0x5300;
constexpr int F1 = 0x3B00;
constexpr int F10 = 0x4400;
constexpr int SHIFT_TAB = 0x0F00;
constexpr int CTRL_LEFT = 0x7300;
constexpr int CTRL_RIGHT = 0x7400;
constexpr int fn(int n) { return 0x3A00 + n * 0x100; }  // F1 to F10
}  // namespace keys

// The notice a terminal too small for the screen shows in its place: "<size_lead>70x20<needs>80x24",
// then the two lines under it. The program gives the texts of its language once it has them.
struct TooSmallTexts {
    std::string size_lead = "Terminal too small: ";
    std::string needs = ", needs ";
    std::string enlarge = "Enlarge it to go on;";
    std::string end_key = "Ctrl+C ends the program.";
};

// Where the composed screen goes and where keys come from.
class Backend {
public:
    virtual ~Backend() = default;
    // True when the display shows colour (at least 8 colours); picks the default colour table.
    virtual bool colour_display() const = 0;
    // Shows the grid (sending only what changed since the last call). A backend may hold it until
    // the program next waits, for a key or for the serial line (os/line_wait.h), or gives the
    // terminal back.
    virtual void present(const Grid& grid) = 0;
    // Waits for one key and returns its DOS code.
    virtual int read_key() = 0;
    // True when a key is waiting (does not take it).
    virtual bool key_waiting() = 0;
    // Waits up to `ns` nanoseconds for a key without taking it: true as soon as one is waiting,
    // false when the time ran out. A resize or a signal is acted on while it waits.
    virtual bool key_within(int64_t ns);
    // Nanoseconds of the backend's monotonic clock, and the time of day (seconds since the
    // epoch) for times shown to the user; a headless backend keeps clocks of its own.
    virtual int64_t clock_ns();
    virtual int64_t wall_seconds();
    // Gives the terminal back (cursor, modes, colours). `clear` false leaves the contents shown.
    virtual void restore(bool clear) = 0;
    // Sounds the terminal's bell: a key or a value was refused.
    virtual void beep() {}
    // Waits for one key once the terminal was given back, so that last words written to the
    // standard output can be read before the program ends. A backend without a keyboard of its
    // own (a benchmark's, a fuzz target's) returns at once.
    virtual void wait_key_given_back() {}
    // The texts of the notice shown while the terminal is too small for the screen (a backend
    // that never shows it ignores them).
    virtual void set_too_small_texts(const TooSmallTexts&) {}

    // The key waiting, left for the next read_key; -1 when none. A backend that cannot look at a
    // key without taking it takes it and holds it as handed back.
    virtual int peek_key() {
        if (handed_back_ < 0 && key_waiting()) handed_back_ = read_key();
        return handed_back_;
    }
    // A key taken and handed back: the next read_key (kit::read_key) returns it first, and
    // key_waiting says a key is there until then.
    bool key_handed_back() const { return handed_back_ >= 0; }
    // Hands `key` back: the next read_key returns it (a screen that ends on a key meant for the
    // screen under it).
    void hand_back(int key) { handed_back_ = key; }
    int take_handed_back_key() {
        int key = handed_back_;
        handed_back_ = -1;
        return key;
    }

protected:
    int handed_back_ = -1;
};

// The backend of the run. Installing one resets the colour table for its display.
void set_backend(Backend* b);
Backend* backend();

// Composes the rows that changed since the last flush and presents the screen, when anything
// changed (cells or the cursor).
void flush();
// Marks the whole screen as changed (the window layer calls it on a change that may reach any
// cell: the stack, a visible part, the colour table).
void mark_changed();
// Marks screen rows `first` to `last` as changed (rows outside the screen are ignored).
void mark_rows_changed(int first, int last);
// Marks the cursor (its place or whether it shows) as changed.
void mark_cursor_changed();

// Flushes the screen, then waits for a key. Without a backend it returns ESC.
int read_key();
// Flushes the screen, then tells whether a key is waiting. Without a backend false.
bool key_waiting();
// Flushes the screen, then waits up to `ns` for a key (Backend::key_within). Without a backend
// false at once.
bool key_within(int64_t ns);
// The backend's clocks (the system's without a backend).
int64_t clock_ns();
int64_t wall_seconds();
// Sounds the bell of the backend, if there is one.
void beep();
// Hands `key` back to the backend: the next read_key returns it. Without a backend nothing.
void hand_back_key(int key);
// True when a key is waiting and it is Esc, which is taken; any other key stays for the next
// read_key. Never waits. Without a backend false.
bool escape_waiting();

}  // namespace kit
