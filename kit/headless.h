#pragma once
// The headless backend: keeps the composed screen in memory, reads keys from a script, and lets
// tests read any cell. Screen tests run on it, in-process.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kit/screen.h"

namespace kit {

// Thrown when a screen asks for a key and the script has none left: a test that forgot a key
// fails at once instead of hanging.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script exhausted") {}
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(bool colour = true) : colour_(colour) {}

    bool colour_display() const override { return colour_; }
    void present(const Grid& g) override {
        presented_ = g;
        ++presents;
    }
    int read_key() override;
    bool key_waiting() override { return !script_.empty(); }
    // Looks at the script's next key without handing it out (on_key is not called).
    int peek_key() override {
        if (handed_back_ >= 0) return handed_back_;
        return script_.empty() ? -1 : script_.front();
    }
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
};

}  // namespace kit
