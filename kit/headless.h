#pragma once
// The headless backend: keeps the composed screen in memory, reads keys from a script, and lets
// tests read any cell. Screen tests run on it, in-process.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kit/screen.h"
#include "kit/screen_fit.h"

namespace kit {

// Thrown when a screen asks for a key and the script has none left: a test that forgot a key
// fails at once instead of hanging.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// The terminal a headless backend plays: its size, and whether it grows when the program asks it
// to (kit/screen_fit.h, size_request).
struct HeadlessTerminal {
    int rows = SCREEN_ROWS;
    int cols = SCREEN_COLS;
    bool honours_size_request = false;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(bool colour = true, HeadlessTerminal terminal = {});

    bool colour_display() const override { return colour_; }
    void present(const Grid& g) override {
        presented_ = g;
        ++presents;
        place();
    }
    int read_key() override;
    bool key_waiting() override { return !script_.empty(); }
    // Looks at the script's next key without handing it out (on_key is not called).
    int peek_key() override {
        if (handed_back_ >= 0) return handed_back_;
        return script_.empty() ? -1 : script_.front();
    }
    // The clock moves only here: a wait with no key scripted takes its whole time; `on_wait` may
    // script a key first, as a user who presses one during the wait.
    bool key_within(int64_t ns) override;
    int64_t clock_ns() override { return now_ns; }
    int64_t wall_seconds() override { return wall_start + now_ns / 1000000000; }
    void restore(bool) override { ++restores; }
    void beep() override { ++beeps; }
    // The last words' key comes from the script too: a test never reads the real terminal.
    void wait_key_given_back() override { read_key(); }

    // Appends key codes (or the characters of a text) to the script.
    void push_keys(std::initializer_list<int> codes) {
        for (int c : codes) script_.push_back(c);
    }
    void push_key(int code) { script_.push_back(code); }
    void push_text(std::string_view text) {
        for (unsigned char c : text) script_.push_back(c);
    }
    size_t keys_left() const { return script_.size(); }

    // Called just before each scripted key is handed out, with the screen as it then stands.
    std::function<void(HeadlessBackend&)> on_key;
    // Called at the start of each key_within, with the time it waits for.
    std::function<void(HeadlessBackend&, int64_t)> on_wait;
    int64_t now_ns = 0;
    int64_t wall_start = 1767225600;  // 2026-01-01 00:00:00 UTC
    int waits = 0;

    // The terminal: its size, what the backend sent it besides cells (the size request), and the
    // screen as it shows the last presented grid (kit/screen_fit.h).
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    const std::string& sent() const { return sent_; }
    // The terminal changes size, as a SIGWINCH tells: the screen is drawn again, whole.
    void resize(int rows, int cols);
    const ScreenFit& fit() const { return fit_; }
    // A row of the terminal, as CP437 bytes, and one of its cells.
    std::string terminal_text(int row);
    ScreenCell terminal_cell(int row, int col) const;
    int full_redraws = 0;  // the terminal was drawn whole this often (the first draw and resizes)

    // The screen as the window stack shows it now (composed on the spot).
    const Grid& grid();
    // The screen as the kit last presented it (what a terminal would show).
    const Grid& presented() const { return presented_; }
    ScreenCell cell(int row, int col) { return grid().cells[row][col]; }
    // The characters of `count` cells of a row from `col`, as CP437 bytes.
    std::string text(int row, int col = 0, int count = SCREEN_COLS);

    int presents = 0;
    int restores = 0;
    int keys_read = 0;
    int beeps = 0;  // the bell rang this often

private:
    bool colour_;
    std::deque<int> script_;
    Grid grid_{};
    Grid presented_{};
    int rows_, cols_;
    std::string sent_;
    ScreenFit fit_{};
    bool drawn_ = false;
    // Places the presented grid on the terminal, drawing it whole when the place changed.
    void place();
};

}  // namespace kit
