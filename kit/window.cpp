/*
 * Keeps character-cell windows in memory and composes the shown ones, bottom to top, into a screen
 * grid. Windows live in slots and are reached by id; the stack holds the ids of the shown ones,
 * and its last entry is the top window. Text, frames and blanks are written into a window's own
 * cells, while labels, shadows and the step from logical colour to video attribute are applied
 * only during composition. Changes are reported for the whole screen, for some rows or for the
 * cursor alone, and compose_rows() can redo chosen rows to match.
 */
#include "kit/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kit/screen.h"

namespace kit {
namespace {

// Defaults of logical colours 1 to 16 (index 0 is logical colour 1).
constexpr uint8_t COLOUR_DEFAULTS[16] = {0x71, 0x31, 0x20, 0x12, 0x4F, 0x50, 0x70, 0x60,
                                         0x17, 0x13, 0x02, 0x21, 0x74, 0x05, 0x07, 0x06};
constexpr uint8_t MONO_DEFAULTS[16] = {0x07, 0x0F, 0x07, 0x0F, 0x70, 0x07, 0x0F, 0x70,
                                       0x70, 0x07, 0x70, 0x07, 0x0F, 0x0F, 0x70, 0x07};

// Maps logical colours to video attributes. Cells store the logical number, so a change here
// recolours what is already written at the next composition.
struct Colours {
    bool colour = true;
    uint8_t table[256];
    Colours() { reset(true); }
    void reset(bool c) {
        colour = c;
        const uint8_t* d = c ? COLOUR_DEFAULTS : MONO_DEFAULTS;
        table[0] = 0x07;
        // The sixteen defaults repeat through the table: logical 1 and 17 both take d[0], logical
        // 16 takes d[15]. Logical 0 stays outside the cycle at 0x07.
        for (int i = 1; i < 256; ++i) table[i] = d[(i - 1) % 16];
    }
} colours;

// The position is an offset along the side or one of LABEL_CENTRED and LABEL_FAR_END, which
// label_start() resolves when composing.
struct Label {
    std::string text;
    int position = 0;
    int colour = 0;
};

// One window: its cells row by row, the part of them that is visible, and the settings for output,
// frame, labels and shadow. Colours are logical numbers throughout.
struct Window {
    int rows = 0, cols = 0;
    std::vector<Cell> cells;
    bool cursor_shown = false;
    // set_output_modes() keeps these consistent: follow implies line_wrap, and word_wrap is on
    // only when line_wrap is off.
    bool line_wrap = false, follow = false, word_wrap = false;
    int cur_row = 0, cur_col = 0;
    // The cursor is in window coordinates. vis_row and vis_col are the screen place of window cell
    // (first_row, first_col): with first_row 5 and vis_row 2, window row 7 shows on screen row 4.
    int vis_row = 0, vis_col = 0, vis_height = 0, vis_width = 0, first_col = 0, first_row = 0;
    uint8_t fill_ch = ' ';
    int fill_colour = 0;
    int out_colour = 0;
    bool framed = false;
    std::string frame_chars;
    int frame_colour = 0;
    Label labels[4];  // top, bottom, right, left
    int shadow_side = 0;
    uint8_t shadow_ch = 219;
    int shadow_colour = 0;

    // There is no range check here; callers test inside() first or loop within rows and cols.
    Cell& at(int r, int c) { return cells[size_t(r) * size_t(cols) + size_t(c)]; }
    bool inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
};

// Rows, columns, sizes and label offsets come from window images and catalogues, where any
// 16- or 32-bit number may stand. Where they enter the layer they are kept within this range: far
// beyond any window (at most 1000 x 1000 cells) and the screen, and far enough from the limits of
// an int that no sum the layer forms can overflow. What lies outside the window is clipped.
constexpr int POSITION_LIMIT = 1 << 20;
// The limit is 1048576, so a row of 2000000 becomes 1048576 and is then clipped like any other
// position outside the window.
int bounded(int v) { return std::clamp(v, -POSITION_LIMIT, POSITION_LIMIT); }
// One step further along a row or down a column, never past the range.
void step(int& v) {
    if (v < POSITION_LIMIT) ++v;
}

// A destroyed window leaves an empty slot that create_window() fills again, so an old id can come
// to name a new window. Holding pointers keeps each Window in place when the vector grows.
std::vector<std::unique_ptr<Window>> slots;  // id = index + 1
// An id stands here at most once, and destroy_window() takes it out before the slot is emptied.
std::vector<WindowId> stack;                 // shown windows, bottom to top
constexpr size_t MAX_WINDOWS = 256;

// Gives nullptr for zero, negative and too large ids and for destroyed windows; the public
// functions rest their failure results on this.
Window* get(WindowId w) {
    if (w <= 0 || size_t(w) > slots.size()) return nullptr;
    return slots[size_t(w) - 1].get();
}

// The order matters to compose_window(), which takes indexes 0 and 1 as horizontal and 2 as the
// right side.
int label_index(int side) {
    switch (side) {
    case SIDE_TOP: return 0;
    case SIDE_BOTTOM: return 1;
    case SIDE_RIGHT: return 2;
    case SIDE_LEFT: return 3;
    default: return -1;
    }
}

// Keeps the low byte, so the result can index the colour table: 256 becomes 0, and -1 becomes 255.
uint8_t colour_byte(int c) { return uint8_t(c & 0xFF); }

// Draws into the outermost cells, replacing what stood there. The characters are taken in the
// order horizontal, vertical, top left, top right, bottom right, bottom left. A window under two
// rows or columns has no room for four corners and is left as it is.
void draw_frame(Window& w) {
    if (!w.framed || w.rows < 2 || w.cols < 2 || w.frame_chars.size() < 6) return;
    const auto& f = w.frame_chars;
    uint8_t col = colour_byte(w.frame_colour);
    auto put = [&](int r, int c, char ch) { w.at(r, c) = {uint8_t(ch), col}; };
    for (int c = 1; c < w.cols - 1; ++c) {
        put(0, c, f[0]);
        put(w.rows - 1, c, f[0]);
    }
    for (int r = 1; r < w.rows - 1; ++r) {
        put(r, 0, f[1]);
        put(r, w.cols - 1, f[1]);
    }
    put(0, 0, f[2]);
    put(0, w.cols - 1, f[3]);
    put(w.rows - 1, w.cols - 1, f[4]);
    put(w.rows - 1, 0, f[5]);
}

void follow_cursor(Window& w) {
    if (!w.follow || w.vis_height <= 0) return;
    // Scrolls just far enough to show the cursor: with 10 visible rows from row 0, a cursor on row
    // 12 makes first_row 3, showing rows 3 to 12.
    if (w.cur_row >= w.first_row + w.vis_height) w.first_row = w.cur_row - w.vis_height + 1;
    // The cursor row may be negative, but first_row must not be, since compose_window() indexes
    // cells from it.
    if (w.cur_row < w.first_row) w.first_row = std::max(0, w.cur_row);
}

bool changed(bool result = true) {
    mark_changed();
    return result;
}

bool shown(WindowId id) { return std::find(stack.begin(), stack.end(), id) != stack.end(); }

// Window rows `first` to `last` of window `id` changed: the screen rows they are shown on are
// marked (none when the window is not shown or the rows lie outside its visible part).
void rows_changed(WindowId id, const Window& w, int first, int last) {
    if (!shown(id)) return;
    // With first_row 5, vis_height 10 and vis_row 2, changed rows 3 to 8 are cut to 5 to 8 and
    // mark screen rows 2 to 5. A range with first above last, as write_text() passes when no cell
    // changed, marks nothing.
    int a = std::max(first, w.first_row), b = std::min(last, w.first_row + w.vis_height - 1);
    if (a > b) return;
    mark_rows_changed(w.vis_row + (a - w.first_row), w.vis_row + (b - w.first_row));
}

// The window's cursor moved or was shown or hidden: only the top window's cursor is seen.
void cursor_changed(WindowId id, const Window& w, bool was_shown) {
    // was_shown covers a cursor that has just been hidden: the window's own flag is already false,
    // yet the screen still has to change.
    if ((w.cursor_shown || was_shown) && !stack.empty() && stack.back() == id) mark_cursor_changed();
}

}  // namespace

void reset_colour_table(bool colour_adapter) {
    // Returns all 256 entries to the defaults, dropping what set_colour() stored.
    colours.reset(colour_adapter);
    mark_changed();
}
bool colour_adapter() { return colours.colour; }
void set_colour(int logical, uint8_t attribute) {
    if (logical < 0 || logical > 255 || colours.table[logical] == attribute) return;
    colours.table[logical] = attribute;
    mark_changed();
}
uint8_t colour_attribute(int logical) { return colours.table[logical & 0xFF]; }

// Takes the lowest free slot and returns its index plus one, or an error code for a size outside 1
// to 1000 or when 256 windows exist. The new window is not on the stack, so nothing shows until
// show_window() is called.
WindowId create_window(int rows, int cols, int fill_colour) {
    if (rows <= 0 || cols <= 0 || rows > 1000 || cols > 1000) return WINDOW_BAD_SIZE;
    size_t slot = 0;
    while (slot < slots.size() && slots[slot]) ++slot;
    if (slot >= MAX_WINDOWS) return WINDOW_TOO_MANY;
    auto w = std::make_unique<Window>();
    w->rows = rows;
    w->cols = cols;
    w->fill_colour = fill_colour;
    w->out_colour = fill_colour;
    w->cells.assign(size_t(rows) * size_t(cols), Cell{' ', colour_byte(fill_colour)});
    // The visible part starts at the top left of both window and screen, no larger than either.
    w->vis_height = std::min(rows, SCREEN_ROWS);
    w->vis_width = std::min(cols, SCREEN_COLS);
    if (slot == slots.size()) slots.emplace_back();
    slots[slot] = std::move(w);
    return WindowId(slot + 1);
}

bool destroy_window(WindowId id) {
    if (!get(id)) return false;
    // This has to come before the slot is emptied: hide_window() gives up on an id without a
    // window, and the id would stay on the stack.
    hide_window(id);
    slots[size_t(id) - 1].reset();
    return true;
}

bool window_exists(WindowId id) { return get(id) != nullptr; }

bool show_window(WindowId id) {
    if (!get(id)) return false;
    if (!stack.empty() && stack.back() == id) return true;  // already on top: nothing moves
    // A window shown lower down is taken out first, so showing it again raises it instead of
    // listing it twice.
    stack.erase(std::remove(stack.begin(), stack.end(), id), stack.end());
    stack.push_back(id);
    return changed();
}

bool hide_window(WindowId id) {
    if (!get(id)) return false;
    // Hiding a window that is not shown counts as success and marks nothing.
    if (!shown(id)) return true;
    stack.erase(std::remove(stack.begin(), stack.end(), id), stack.end());
    return changed();
}

bool is_shown(WindowId id) { return get(id) && shown(id); }

WindowId top_window() { return stack.empty() ? -1 : stack.back(); }

int window_rows(WindowId id) { return get(id) ? get(id)->rows : 0; }
int window_cols(WindowId id) { return get(id) ? get(id)->cols : 0; }

Cell* cell_buffer(WindowId id) {
    Window* w = get(id);
    if (!w) return nullptr;
    // The caller writes through the pointer unseen, so the whole screen is marked in advance.
    // Writes through a pointer kept for later mark nothing themselves. The pointer holds until the
    // window is destroyed, as the cells are not resized.
    mark_changed();
    return w->cells.data();
}
size_t cell_buffer_size(WindowId id) {
    Window* w = get(id);
    return w ? w->cells.size() * sizeof(Cell) : 0;
}

bool set_cursor_shown(WindowId id, bool shown) {
    Window* w = get(id);
    if (!w) return false;
    if (w->cursor_shown == shown) return true;
    w->cursor_shown = shown;
    // Past the check above, the old state is the opposite of the new one, so !shown tells whether
    // the cursor was visible before.
    cursor_changed(id, *w, !shown);
    return true;
}
bool cursor_shown(WindowId id) { return get(id) && get(id)->cursor_shown; }

bool set_output_modes(WindowId id, bool line_wrap, bool follow, bool word_wrap) {
    Window* w = get(id);
    if (!w) return false;
    w->follow = follow;
    // Follow needs line wrapping, and line wrapping rules out word wrapping: asking for follow and
    // word_wrap together gives line_wrap on and word_wrap off.
    w->line_wrap = line_wrap || follow;
    w->word_wrap = word_wrap && !w->line_wrap;
    return true;
}

bool set_cursor(WindowId id, int row, int col) {
    Window* w = get(id);
    if (!w) return false;
    int first_row = w->first_row;
    w->cur_row = bounded(row);
    w->cur_col = bounded(col);
    follow_cursor(*w);
    if (w->first_row != first_row) return changed();  // the visible part followed the cursor
    cursor_changed(id, *w, false);
    return true;
}
bool get_cursor(WindowId id, int& row, int& col) {
    Window* w = get(id);
    if (!w) return false;
    row = w->cur_row;
    col = w->cur_col;
    return true;
}

bool set_visible_part(WindowId id, int screen_row, int screen_col, int height, int width, int first_col,
                      int first_row) {
    Window* w = get(id);
    if (!w) return false;
    w->vis_row = bounded(screen_row);
    w->vis_col = bounded(screen_col);
    // A negative size becomes 0, which shows no cells. A size beyond the window is kept as given
    // and cut to the window when composing.
    w->vis_height = std::max(0, bounded(height));
    w->vis_width = std::max(0, bounded(width));
    // The first cell must not be negative, because compose_window() adds it to a count from 0 to
    // index the cells.
    w->first_col = std::max(0, bounded(first_col));
    w->first_row = std::max(0, bounded(first_row));
    return changed();
}
bool get_visible_part(WindowId id, int& screen_row, int& screen_col, int& height, int& width, int& first_col,
                      int& first_row) {
    Window* w = get(id);
    if (!w) return false;
    screen_row = w->vis_row;
    screen_col = w->vis_col;
    height = w->vis_height;
    width = w->vis_width;
    first_col = w->first_col;
    first_row = w->first_row;
    return true;
}

bool set_fill_char(WindowId id, uint8_t ch) {
    Window* w = get(id);
    if (!w) return false;
    // Cells already written keep their character. The new one is used by clear_window(), by
    // remove_frame() and for the backdrop when this is the bottom window.
    w->fill_ch = ch;
    return true;
}
bool set_fill_colour(WindowId id, int colour) {
    Window* w = get(id);
    if (!w) return false;
    w->fill_colour = colour;
    return true;
}
bool set_output_colour(WindowId id, int colour) {
    Window* w = get(id);
    if (!w) return false;
    // Used by write_text() and holds_text() when they are given a negative colour.
    w->out_colour = colour;
    return true;
}
int output_colour(WindowId id) { return get(id) ? get(id)->out_colour : -1; }

bool set_frame(WindowId id, std::string_view chars, int colour) {
    Window* w = get(id);
    if (!w || chars.size() < 6) return false;
    w->framed = true;
    // At least six characters are required and up to eleven kept; draw_frame() uses the first six.
    w->frame_chars.assign(chars.substr(0, 11));
    w->frame_colour = colour;
    draw_frame(*w);
    return changed();
}

bool remove_frame(WindowId id) {
    Window* w = get(id);
    if (!w) return false;
    if (w->framed) {
        Cell blank{w->fill_ch, colour_byte(w->fill_colour)};
        // What the frame covered was not saved, so its cells become fill. In a window of one row
        // or column, both sides are the same cells.
        for (int c = 0; c < w->cols; ++c) w->at(0, c) = w->at(w->rows - 1, c) = blank;
        for (int r = 0; r < w->rows; ++r) w->at(r, 0) = w->at(r, w->cols - 1) = blank;
    }
    w->framed = false;
    return changed();
}
bool has_frame(WindowId id) { return get(id) && get(id)->framed; }
bool set_frame_colour(WindowId id, int colour) {
    Window* w = get(id);
    if (!w) return false;
    w->frame_colour = colour;
    return true;
}

bool set_label(WindowId id, int side, int position, std::string_view text, int colour) {
    Window* w = get(id);
    int i = label_index(side);
    if (!w || i < 0) return false;
    // The label stays out of the cells, so clear_window() and write_text() leave it alone. An
    // empty text makes composition skip it.
    w->labels[i] = {std::string(text), bounded(position), colour};
    return changed();
}
bool set_label_colour(WindowId id, int side, int colour) {
    Window* w = get(id);
    int i = label_index(side);
    if (!w || i < 0) return false;
    w->labels[i].colour = colour;
    return changed();
}
bool set_label_position(WindowId id, int side, int position) {
    Window* w = get(id);
    int i = label_index(side);
    if (!w || i < 0) return false;
    w->labels[i].position = bounded(position);
    return changed();
}
std::string label_text(WindowId id, int side) {
    Window* w = get(id);
    int i = label_index(side);
    return (w && i >= 0) ? w->labels[i].text : std::string();
}

bool set_shadow(WindowId id, int side, uint8_t ch, int colour) {
    Window* w = get(id);
    if (!w) return false;
    w->shadow_side = side;
    w->shadow_ch = ch;
    w->shadow_colour = colour;
    return changed();
}

// Writes from the given place, or from the cursor for a coordinate equal to AT_CURSOR, and leaves
// the cursor after the last character. A newline goes to column 0 of the next row, a carriage
// return to column 0 of the same row. Text outside the window is clipped and still counts as
// success.
bool write_text(WindowId id, int row, int col, std::string_view text, int colour) {
    Window* w = get(id);
    if (!w) return false;
    if (row != AT_CURSOR) w->cur_row = bounded(row);
    if (col != AT_CURSOR) w->cur_col = bounded(col);
    uint8_t c = colour_byte(colour < 0 ? w->out_colour : colour);
    // Only cells that really change mark the screen.
    int first_row = w->first_row, changed_from = POSITION_LIMIT, changed_to = -POSITION_LIMIT;
    // Following the cursor on each new row lets long output scroll the visible part as it goes.
    auto next_row = [&] {
        step(w->cur_row);
        w->cur_col = 0;
        follow_cursor(*w);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            next_row();
            continue;
        }
        if (ch == '\r') {
            w->cur_col = 0;
            continue;
        }
        // Checked at the first character of a word; the start of the text counts as one, even if
        // an earlier call ended in mid-word.
        if (w->word_wrap && ch != ' ' && (i == 0 || text[i - 1] == ' ')) {
            size_t end = text.find_first_of(" \n\r", i);
            size_t len = (end == std::string_view::npos ? text.size() : end) - i;
            // In a window of 20 columns, an 8-letter word at column 15 would end at 23 and moves
            // to the next row. At column 0 a move would only leave an empty row, and a word wider
            // than the window would not fit there either, so both stay and are clipped at the
            // right edge.
            if (w->cur_col > 0 && len <= size_t(w->cols) && int64_t(w->cur_col) + int64_t(len) > w->cols) next_row();
        }
        // Wrapping waits for the next character: ten characters in a ten-column window leave the
        // cursor at column 10 of the same row, and the eleventh starts the next one.
        if (w->cur_col >= w->cols && w->line_wrap) next_row();
        if (w->inside(w->cur_row, w->cur_col)) {
            Cell& cell = w->at(w->cur_row, w->cur_col);
            if (cell.ch != ch || cell.colour != c) {
                cell = {ch, c};
                changed_from = std::min(changed_from, w->cur_row);
                changed_to = std::max(changed_to, w->cur_row);
            }
        }
        // The cursor advances past clipped characters too, so text starting left of the window
        // comes into view at the right column.
        step(w->cur_col);
    }
    // After a scroll every visible row shows something else, so marking the rows written would not
    // be enough.
    if (w->first_row != first_row) return changed();
    rows_changed(id, *w, changed_from, changed_to);
    cursor_changed(id, *w, false);
    return true;
}

// Tells whether writing this text on one row would change nothing. It does not wrap or treat
// newlines specially, and cells outside the window count as matching, so text wholly outside gives
// true. The cursor is not touched.
bool holds_text(WindowId id, int row, int col, std::string_view text, int colour) {
    Window* w = get(id);
    if (!w) return false;
    uint8_t c = colour_byte(colour < 0 ? w->out_colour : colour);
    row = bounded(row);
    col = bounded(col);
    for (size_t k = 0; k < text.size(); ++k, step(col)) {
        if (!w->inside(row, col)) continue;
        const Cell& cell = w->at(row, col);
        if (cell.ch != static_cast<unsigned char>(text[k]) || cell.colour != c) return false;
    }
    return true;
}

int inner_right(WindowId id) {
    Window* w = get(id);
    if (!w) return 0;
    // This is the column just past the usable ones: an 80-column window gives 80 without a frame
    // and 79 with one, where column 78 is the last inside.
    return w->framed ? w->cols - 1 : w->cols;
}

// Recolours cells and keeps their characters. Columns outside the window are skipped: col -3 with
// count 5 reaches columns 0 and 1. A negative count paints nothing.
bool paint(WindowId id, int row, int col, int count, int colour) {
    Window* w = get(id);
    if (!w) return false;
    row = bounded(row);
    col = bounded(col);
    count = bounded(count);
    bool any = false;
    for (int k = 0; k < count; ++k)
        if (w->inside(row, col + k) && w->at(row, col + k).colour != colour_byte(colour)) {
            w->at(row, col + k).colour = colour_byte(colour);
            any = true;
        }
    if (any) rows_changed(id, *w, row, row);
    return true;
}

bool clear_window(WindowId id) {
    Window* w = get(id);
    if (!w) return false;
    // The margin spares the frame, and the cursor then goes to the first cell inside it.
    int m = w->framed ? 1 : 0;
    Cell blank{w->fill_ch, colour_byte(w->fill_colour)};
    for (int r = m; r < w->rows - m; ++r)
        for (int c = m; c < w->cols - m; ++c) w->at(r, c) = blank;
    w->cur_row = m;
    w->cur_col = m;
    // Only the rows scroll back to the start; first_col stays as set.
    if (w->first_row != 0) {
        w->first_row = 0;
        return changed();
    }
    rows_changed(id, *w, 0, w->rows - 1);
    cursor_changed(id, *w, false);
    return true;
}

int window_count() {
    // Hidden windows count too; only emptied slots are left out.
    return int(std::count_if(slots.begin(), slots.end(), [](const auto& p) { return bool(p); }));
}

// --- composition ----------------------------------------------------------------------------

namespace {

// The rows being composed.
RowSet composing = ALL_ROWS;

void put_screen(Grid& g, int r, int c, uint8_t ch, int logical) {
    // The row range is tested before the shift, so the shift stays within the rows of the set.
    // Callers may pass places off the screen, as shadows and labels do.
    if (r < 0 || r >= SCREEN_ROWS || c < 0 || c >= SCREEN_COLS || !(composing & (RowSet(1) << r))) return;
    g.cells[r][c] = {ch, colour_attribute(logical)};
}

// Screen position of window cell (r, c), or false when it lies outside the visible part.
bool to_screen(const Window& w, int r, int c, int& sr, int& sc) {
    // Only the visible part is tested here, not the screen: with vis_row -2 the result can be row
    // -2, so callers have to clip it.
    if (r < w.first_row || r >= w.first_row + w.vis_height) return false;
    if (c < w.first_col || c >= w.first_col + w.vis_width) return false;
    sr = w.vis_row + (r - w.first_row);
    sc = w.vis_col + (c - w.first_col);
    return true;
}

int label_start(int position, int length, int side_length) {
    // On a side of 20, a label of 6 starts at 7 when centred and at 13 at the far end, where it
    // fills 13 to 18 and spares the corner at 19. An offset of 0 starts at 1, past the near
    // corner, and so does a negative one.
    if (position == LABEL_CENTRED) return std::max(0, (side_length - length) / 2);
    if (position == LABEL_FAR_END) return std::max(0, side_length - 1 - length);
    return 1 + std::max(0, position);
}

void compose_window(Grid& g, Window& w) {
    // Following the cursor can take first_row past the last window row; the count is then zero or
    // negative and the loop draws no cells.
    int rows = std::min(w.vis_height, w.rows - w.first_row);
    int cols = std::min(w.vis_width, w.cols - w.first_col);
    for (int r = 0; r < rows; ++r) {
        int sr = w.vis_row + r;
        if (sr < 0 || sr >= SCREEN_ROWS || !(composing & (RowSet(1) << sr))) continue;
        for (int c = 0; c < cols; ++c) {
            const Cell& cell = w.at(w.first_row + r, w.first_col + c);
            put_screen(g, sr, w.vis_col + c, cell.ch, cell.colour);
        }
    }
    // Labels come after the cells, so they lie over the frame. They are placed on the window's own
    // edges and disappear when that edge is scrolled out of the visible part.
    for (int i = 0; i < 4; ++i) {
        const Label& l = w.labels[i];
        if (l.text.empty()) continue;
        int len = int(l.text.size());
        bool horizontal = i < 2;
        int start = label_start(l.position, len, horizontal ? w.cols : w.rows);
        for (int k = 0; k < len; ++k) {
            int r, c;
            if (horizontal) {
                r = i == 0 ? 0 : w.rows - 1;
                c = start + k;
                // A long label is cut at the window's edge, one cell earlier with a frame so that
                // the corner stays.
                if (c >= w.cols - (w.framed ? 1 : 0)) break;
            } else {
                c = i == 2 ? w.cols - 1 : 0;
                r = start + k;
                if (r >= w.rows - (w.framed ? 1 : 0)) break;
            }
            int sr, sc;
            if (to_screen(w, r, c, sr, sc)) put_screen(g, sr, sc, uint8_t(l.text[size_t(k)]), l.colour);
        }
    }
    if (w.shadow_side) {
        // One column beside and one row below (or above) the visible part, offset by one cell.
        int top = w.vis_row, left = w.vis_col, h = rows, wd = cols;
        bool right = w.shadow_side & SIDE_RIGHT, below = w.shadow_side & SIDE_BOTTOM;
        int vc = right ? left + wd : left - 1;
        int hr = below ? top + h : top - 1;
        // For a visible part at row 5, column 10, of 4 rows and 20 columns, a shadow right and
        // below fills column 30 on rows 6 to 9 and row 9 on columns 11 to 30. Left and above gives
        // column 9 on rows 4 to 7 and row 4 on columns 9 to 28.
        int r0 = below ? top + 1 : top - 1, r1 = below ? top + h : top + h - 2;
        for (int r = r0; r <= r1; ++r) put_screen(g, r, vc, w.shadow_ch, w.shadow_colour);
        int c0 = right ? left + 1 : left - 1, c1 = right ? left + wd : left + wd - 2;
        for (int c = c0; c <= c1; ++c) put_screen(g, hr, c, w.shadow_ch, w.shadow_colour);
    }
}

}  // namespace

void compose(Grid& g) { compose_rows(g, ALL_ROWS); }

void compose_rows(Grid& g, RowSet rows) {
    // put_screen() reads this set, so it must be in place before any window is composed.
    composing = rows & ALL_ROWS;
    // Rows outside the set keep what the grid held, so a partial call needs a grid from an earlier
    // composition. The cursor and the backdrop are worked out anew whatever the set.
    for (int r = 0; r < SCREEN_ROWS; ++r)
        if (composing & (RowSet(1) << r))
            for (auto& cell : g.cells[r]) cell = {' ', 0x07};
    g.cursor_visible = false;
    g.backdrop = {' ', 0x07};
    if (!stack.empty())
        if (Window* bottom = get(stack.front())) g.backdrop = {bottom->fill_ch, colour_attribute(bottom->fill_colour)};
    // Going from bottom to top lets higher windows and their shadows overwrite lower ones.
    for (WindowId id : stack) {
        Window* w = get(id);
        if (w) compose_window(g, *w);
    }
    if (!stack.empty()) {
        Window* w = get(stack.back());
        int sr, sc;
        if (w && w->cursor_shown && to_screen(*w, w->cur_row, w->cur_col, sr, sc) && sr >= 0 && sr < SCREEN_ROWS &&
            sc >= 0 && sc < SCREEN_COLS) {
            // When this is not reached, cursor_row and cursor_col keep their old values, so they
            // mean something only while cursor_visible is true.
            g.cursor_visible = true;
            g.cursor_row = sr;
            g.cursor_col = sc;
        }
    }
}

}  // namespace kit
