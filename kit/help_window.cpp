/*
 * Breaks a screen's help lines into rows, sizes a centred frame around them and keeps it up until
 * one key is read. Wrapping comes first, because the window's height and width are taken from the
 * wrapped rows. Text that is too tall loses its last rows before the width is measured.
 */
#include "kit/help_window.h"

#include <algorithm>

#include "kit/menu_look.h"
#include "kit/screen.h"

namespace kit {

bool is_help_key(int key) { return key == keys::F1 || key == HELP_QUESTION; }

// Runs of blanks shrink to one and leading blanks vanish. At width 3, "a abcdefg" gives "a",
// "abc", "def" and "g"; the leftover "g" stays open for the next word.
std::vector<std::string> wrap_text(const std::string& text, int width) {
    std::vector<std::string> out;
    size_t limit = size_t(std::max(1, width));
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        at = end;
        while (word.size() > limit) {  // no blank to break at: cut it
            if (!line.empty()) out.push_back(std::move(line)), line.clear();
            out.push_back(word.substr(0, limit));
            word.erase(0, limit);
        }
        // The added 1 is the joining blank: at limit 5, "ab" and "cd" share a row, "ab" and "cde"
        // do not. A moved-from string has unspecified content, hence the clear.
        if (!line.empty() && line.size() + 1 + word.size() > limit) out.push_back(std::move(line)), line.clear();
        if (!line.empty()) line.push_back(' ');
        line += word;
    }
    if (!line.empty() || out.empty()) out.push_back(std::move(line));
    return out;
}

void show_help_window(const HelpText& help) {
    std::vector<std::string> lines;
    for (const std::string& l : help.lines)
        for (std::string& w : wrap_text(l, HELP_TEXT_WIDTH)) lines.push_back(std::move(w));
    // Frame, a blank row above and below the text, and the screen's top and bottom rows free.
    size_t room = size_t(SCREEN_ROWS - 6);
    if (lines.size() > room) lines.resize(room);
    size_t widest = std::max(help.title.size(), help.closing.size());
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    // The 6 is a frame column and two blanks on each side, which is why the text starts at column
    // 3.
    int cols = std::min(SCREEN_COLS - 2, int(widest) + 6);
    int rows = int(lines.size()) + 4;
    OwnedWindow w(create_window(rows, cols, help.colour));
    set_visible_part(w, (SCREEN_ROWS - rows) / 2, (SCREEN_COLS - cols) / 2, rows, cols, 0);
    set_frame(w, FRAME_DOUBLE, help.frame_colour);
    set_shadow(w, MENU_SHADOW_SIDE, MENU_SHADOW_CHAR, help.shadow_colour);
    if (!help.title.empty()) set_label(w, SIDE_TOP, LABEL_CENTRED, " " + help.title + " ", help.title_colour);
    if (!help.closing.empty()) set_label(w, SIDE_BOTTOM, LABEL_CENTRED, " " + help.closing + " ", help.title_colour);
    for (size_t i = 0; i < lines.size(); ++i) write_text(w, int(i) + 2, 3, lines[i], help.colour);
    // The cursor is the top window's: the screen below gets its own back when the help goes.
    set_cursor_shown(w, false);
    show_window(w);
    read_key();
    hide_window(w);
}

}  // namespace kit
