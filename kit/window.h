#pragma once
// The window layer of the text-window kit: windows of character-and-colour cells, stacked and
// composed onto the 80 x 25 screen. Window cells hold logical colours (0 to 255); the colour
// table turns them into video attributes when the screen is composed.
//
// A window is named by a WindowId. Operations on an id that names no window (a negative code
// from a failed create or load, or a destroyed window) are refused: they change nothing and
// return false (or a neutral value). Window coordinates count from the window's top-left cell;
// a framed window's frame occupies its outermost rows and columns, so row 0 is the top frame line.
#include <cstdint>
#include <string>
#include <string_view>

namespace kit {

using WindowId = int;

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLS = 80;

// Error codes of the window layer (negative WindowIds).
constexpr WindowId WINDOW_NO_MEMORY = -2;
constexpr WindowId WINDOW_BAD_SIZE = -3;
constexpr WindowId WINDOW_TOO_MANY = -4;

// Side codes, for labels and shadows (a shadow side is the sum of one vertical and one
// horizontal code: 5 top-right, 6 bottom-right, 9 top-left, 10 bottom-left).
constexpr int SIDE_TOP = 1;
constexpr int SIDE_BOTTOM = 2;
constexpr int SIDE_RIGHT = 4;
constexpr int SIDE_LEFT = 8;

// Label positions: an offset from the near end of the side, or one of these.
constexpr int LABEL_CENTRED = -3;
constexpr int LABEL_FAR_END = -2;

// The cursor position argument meaning "where the cursor is".
constexpr int AT_CURSOR = -1;

struct Cell {
    uint8_t ch;      // CP437 character
    uint8_t colour;  // logical colour
};

// --- colour table -------------------------------------------------------------------------
// Logical colours 1 to 16 take the adapter's defaults; higher numbers repeat 1 to 16 in turn
// (17 as 1, 18 as 2, ...) unless set. Logical colour 0 is 0x07.
void reset_colour_table(bool colour_adapter);
bool colour_adapter();
void set_colour(int logical, uint8_t attribute);
uint8_t colour_attribute(int logical);

// --- windows ------------------------------------------------------------------------------
// A new window of rows x cols cells filled with blanks in `fill_colour`; not yet shown. Its
// visible part starts as the whole window at the screen's top-left.
WindowId create_window(int rows, int cols, int fill_colour);
bool destroy_window(WindowId w);
bool window_exists(WindowId w);
bool show_window(WindowId w);  // shows it on top of all others
bool hide_window(WindowId w);
bool is_shown(WindowId w);
// The shown window on top of all others, or a negative id when none is shown.
WindowId top_window();

int window_rows(WindowId w);  // 0 for no window
int window_cols(WindowId w);
// The window's cells, row by row (rows x cols), or nullptr. Writing into them is allowed.
Cell* cell_buffer(WindowId w);
// Bytes of the cell buffer: rows x cols x 2.
size_t cell_buffer_size(WindowId w);

bool set_cursor_shown(WindowId w, bool shown);
bool cursor_shown(WindowId w);
// Output modes: line wrap (output reaching the right edge goes on at the start of the next
// row), follow (line wrap, and the visible part follows the cursor below it), word wrap.
bool set_output_modes(WindowId w, bool line_wrap, bool follow, bool word_wrap);
bool set_cursor(WindowId w, int row, int col);
bool get_cursor(WindowId w, int& row, int& col);

// The visible part: `height` x `width` cells shown at screen row/column, starting at window
// column `first_col` (and window row `first_row`).
bool set_visible_part(WindowId w, int screen_row, int screen_col, int height, int width, int first_col,
                      int first_row = 0);
bool get_visible_part(WindowId w, int& screen_row, int& screen_col, int& height, int& width, int& first_col,
                      int& first_row);
bool set_fill_char(WindowId w, uint8_t ch);
bool set_fill_colour(WindowId w, int colour);
bool set_output_colour(WindowId w, int colour);
int output_colour(WindowId w);  // -1 for no window

// The frame: `chars` holds 6 to 11 characters: horizontal line, vertical line, then the corners
// top-left, top-right, bottom-right, bottom-left (the rest, T pieces and cross, are kept but not
// drawn). Setting the frame draws it into the window's outermost cells; removing it blanks them.
bool set_frame(WindowId w, std::string_view chars, int colour);
bool remove_frame(WindowId w);
bool has_frame(WindowId w);
bool set_frame_colour(WindowId w, int colour);

// Side labels are kept by the layer and drawn on the frame line of their side when the screen
// is composed; left and right labels run downwards. An empty text removes the label.
bool set_label(WindowId w, int side, int position, std::string_view text, int colour);
bool set_label_colour(WindowId w, int side, int colour);
bool set_label_position(WindowId w, int side, int position);
std::string label_text(WindowId w, int side);

// The shadow, drawn outside the visible part on `side` (0 removes it).
bool set_shadow(WindowId w, int side, uint8_t ch, int colour);

// Writes `text` (CP437 bytes) at row/col (AT_CURSOR for either: where the cursor is) in
// `colour` (-1: the window's output colour). The cursor ends after the text. Text past the right
// edge is cut unless a wrap mode is set; '\n' goes to the start of the next row, '\r' to the
// start of the row. Cells outside the window are never touched.
bool write_text(WindowId w, int row, int col, std::string_view text, int colour = -1);
// Whether the cells from row/col hold `text` in `colour` (-1: the window's output colour); the
// part of the text outside the window is not looked at.
bool holds_text(WindowId w, int row, int col, std::string_view text, int colour = -1);
// The first column right of the window's inside: its right frame line, or its width unframed.
int inner_right(WindowId w);
// Gives `count` cells from row/col the colour, without changing their characters.
bool paint(WindowId w, int row, int col, int count, int colour);
// Fills the whole window (inside its frame, when it has one) with the fill character in the
// fill colour and puts the cursor at the first cell inside.
bool clear_window(WindowId w);

// Number of windows that exist (for tests that check that screens release what they open).
int window_count();

// --- ownership ----------------------------------------------------------------------------
// Destroys its window when it goes out of scope; the id may be negative (then it owns nothing).
class OwnedWindow {
public:
    OwnedWindow() = default;
    explicit OwnedWindow(WindowId w) : id_(w) {}
    OwnedWindow(const OwnedWindow&) = delete;
    OwnedWindow& operator=(const OwnedWindow&) = delete;
    OwnedWindow(OwnedWindow&& o) noexcept : id_(o.release()) {}
    OwnedWindow& operator=(OwnedWindow&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = o.release();
        }
        return *this;
    }
    ~OwnedWindow() { reset(); }
    WindowId get() const { return id_; }
    operator WindowId() const { return id_; }
    WindowId release() {
        WindowId w = id_;
        id_ = -1;
        return w;
    }
    void reset() {
        if (id_ >= 0) destroy_window(id_);
        id_ = -1;
    }

private:
    WindowId id_ = -1;
};

}  // namespace kit
