// Builds a window library from readable window sources:
//
//   build_winlib OUTPUT.win SOURCE.txt...
//
// The images go into the library in the order of the sources; the first is the one opened in
// place of a name the library does not hold. The source format is described in
// data/windows/README.md.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp437.h"
#include "os/window_library_format.h"

namespace {

using namespace window_header;

struct Label {
    int position = 0;
    int colour = 0;
    std::string text;  // CP437
};

// Everything one source file says about a window, filled by parse and read by image. A height,
// width or output colour still at -1 after reading counts as not given, and parse then derives it.
struct Source {
    std::string file;
    std::string name;
    int rows = 0, cols = 0;
    int screen_row = 0, screen_col = 0;
    int vis_height = -1, vis_width = -1, first_col = 0;
    int fill_char = ' ', fill_colour = 0, output_colour = -1;
    bool framed = false;
    std::string frame_chars;  // CP437
    int frame_colour = 0;
    Label labels[4];  // top, right, bottom, left
    bool has_label[4] = {false, false, false, false};
    int shadow_side = 0, shadow_char = 219, shadow_colour = 0;
    int cursor_row = 0, cursor_col = 0;
    bool cursor_shown = false, line_wrap = false, follow = false, word_wrap = false;
    // Colour for each paint letter; image looks letters up only after the whole source is read, so
    // colour lines may stand after the paint block.
    std::map<char, int> paint_colours;
    std::vector<std::string> cell_lines;   // CP437, one per row
    std::vector<std::string> paint_lines;  // letters
};

// Ends the program with status 1, so callers need no error path. main opens the output only after
// every source is parsed, so a failure here leaves an existing library untouched.
[[noreturn]] void fail(const std::string& file, int line, const std::string& why) {
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, why.c_str());
    std::exit(1);
}

// Gives the characters in the order image indexes them: 0 horizontal, 1 vertical, 2 to 5 the
// corners. Any other style is itself the list of characters. The conversion matters because later
// code counts and indexes bytes, and a line character takes three bytes in UTF-8 but one in CP437.
std::string frame_style(const std::string& style) {
    // Horizontal, vertical, corners from top-left clockwise, T pieces (top, right, bottom, left) and
    // the cross.
    if (style == "single") return text::utf8_to_cp437("─│┌┐┘└┬┤┴├┼");
    if (style == "double") return text::utf8_to_cp437("═║╔╗╝╚╦╣╩╠╬");
    if (style == "double-single") return text::utf8_to_cp437("═│╒╕╛╘╤╡╧╞╪");
    return text::utf8_to_cp437(style);
}

// The index is shared by labels, has_label and the lengths in image, so the order of sides must
// stay the same in all of them.
int side_index(const std::string& side) {
    if (side == "top") return 0;
    if (side == "right") return 1;
    if (side == "bottom") return 2;
    if (side == "left") return 3;
    return -1;
}

int number(const std::string& file, int line, const std::string& s) {
    try {
        size_t used = 0;
        // Base 0 lets the prefix choose the base: 0x1F gives 31, 010 gives 8.
        int v = std::stoi(s, &used, 0);
        // stoi stops quietly at the first foreign character, so "12x" would pass as 12; the throw
        // joins it to the failures stoi reports itself.
        if (used != s.size()) throw std::invalid_argument(s);
        return v;
    } catch (...) {
        fail(file, line, "not a number: " + s);
    }
}

// Reads line by line with `block` as the state: header lines set fields by their key, while
// "cells" and "paint" switch to collecting rows until a line that is exactly "end". Checks and
// defaults that depend on several keys wait until the file is read, so header keys may come in any
// order.
Source parse(const std::string& file) {
    std::ifstream in(file);
    if (!in) fail(file, 0, "cannot open");
    Source src;
    src.file = file;
    std::string line;
    int n = 0;
    enum { HEADER, CELLS, PAINT } block = HEADER;
    while (std::getline(in, line)) {
        ++n;
        // Tested before blank lines and '#' lines are skipped, because inside a block both are
        // rows of the picture.
        if (block != HEADER) {
            if (line == "end") {
                block = HEADER;
                continue;
            }
            // Cell and paint rows are written between bars so that trailing blanks are visible.
            std::string body = line;
            if (body.size() >= 1 && body[0] == '|') body = body.substr(1);
            // At most one bar goes from each end, so "||a||" keeps "|a|", and a lone "|" is an
            // empty row. Cell rows then become CP437, one byte per column; paint rows stay as
            // read.
            if (!body.empty() && body.back() == '|') body.pop_back();
            (block == CELLS ? src.cell_lines : src.paint_lines)
                .push_back(block == CELLS ? text::utf8_to_cp437(body) : body);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ws(line);
        std::string key;
        ws >> key;
        std::vector<std::string> args;
        for (std::string a; ws >> a;) args.push_back(a);
        // Must run before a branch indexes args. Only too few values fail; extra ones are ignored.
        auto need = [&](size_t k) {
            if (args.size() < k) fail(file, n, key + ": " + std::to_string(k) + " values needed");
        };
        if (key == "window") {
            need(1);
            src.name = args[0];
            // The directory keeps 14 bytes for a name, so 13 characters leave a closing zero.
            if (src.name.size() > 13) fail(file, n, "window name longer than 13 characters");
        } else if (key == "size") {
            need(2);
            src.rows = number(file, n, args[0]);
            src.cols = number(file, n, args[1]);
        } else if (key == "place") {
            need(2);
            src.screen_row = number(file, n, args[0]);
            src.screen_col = number(file, n, args[1]);
        } else if (key == "visible") {
            need(2);
            src.vis_height = number(file, n, args[0]);
            src.vis_width = number(file, n, args[1]);
        } else if (key == "first-column") {
            need(1);
            src.first_col = number(file, n, args[0]);
        } else if (key == "fill") {
            need(2);
            src.fill_char = number(file, n, args[0]);
            src.fill_colour = number(file, n, args[1]);
        } else if (key == "output") {
            need(1);
            src.output_colour = number(file, n, args[0]);
        } else if (key == "frame") {
            need(2);
            src.framed = true;
            src.frame_chars = frame_style(args[0]);
            // image reads the first six without a further check, and the header has room for 11.
            if (src.frame_chars.size() < 6 || src.frame_chars.size() > 11)
                fail(file, n, "a frame has 6 to 11 characters");
            src.frame_colour = number(file, n, args[1]);
        } else if (key == "label") {
            need(3);
            int i = side_index(args[0]);
            if (i < 0) fail(file, n, "label side is top, right, bottom or left");
            // The text is cut from the line itself, since splitting into args loses its inner
            // blanks. Each search starts behind the previous match, so "label top 7 7 Menu" finds
            // the second 7 as the colour. One separating blank is then dropped; further ones
            // belong to the label.
            size_t at = line.find(args[2], line.find(args[1], line.find(args[0]) + args[0].size()) +
                                               args[1].size());
            std::string text = at == std::string::npos ? "" : line.substr(at + args[2].size());
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            src.labels[i] = {number(file, n, args[1]), number(file, n, args[2]), text::utf8_to_cp437(text)};
            src.has_label[i] = true;
        } else if (key == "shadow") {
            need(3);
            src.shadow_side = number(file, n, args[0]);
            src.shadow_char = number(file, n, args[1]);
            src.shadow_colour = number(file, n, args[2]);
        } else if (key == "cursor") {
            need(3);
            src.cursor_row = number(file, n, args[0]);
            src.cursor_col = number(file, n, args[1]);
            src.cursor_shown = args[2] == "shown";
        } else if (key == "wrap") {
            need(1);
            src.line_wrap = args[0] == "line";
            src.follow = args[0] == "follow";
            src.word_wrap = args[0] == "word";
        } else if (key == "colour") {
            need(2);
            if (args[0].size() != 1) fail(file, n, "a paint letter is one character");
            src.paint_colours[args[0][0]] = number(file, n, args[1]);
        } else if (key == "cells") {
            block = CELLS;
        } else if (key == "paint") {
            block = PAINT;
        } else {
            fail(file, n, "unknown key " + key);
        }
    }
    if (src.name.empty()) fail(file, n, "no window name");
    // The cell count goes into a 16-bit header field: 80 by 25 gives 2000 and fits, 256 by 256
    // gives 65536 and is refused.
    if (src.rows <= 0 || src.cols <= 0 || src.rows * src.cols > 65535) fail(file, n, "bad size");
    if (int(src.cell_lines.size()) > src.rows || int(src.paint_lines.size()) > src.rows)
        fail(file, n, "more rows drawn than the window has");
    // Without a "visible" line the window shows its full size up to 25 rows and 80 columns: 40
    // rows by 60 columns gives 25 by 60.
    if (src.vis_height < 0) src.vis_height = std::min(src.rows, 25);
    if (src.vis_width < 0) src.vis_width = std::min(src.cols, 80);
    if (src.output_colour < 0) src.output_colour = src.fill_colour;
    return src;
}

// Stores the low 16 bits, low byte first; the buffer must already reach past at + 1.
void put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v & 0xFF);
    b[at + 1] = uint8_t((v >> 8) & 0xFF);
}

// Lays out one window: the header, the texts of the labels present, then a character byte and a
// colour byte for each cell, row by row.
std::vector<uint8_t> image(const Source& s) {
    std::vector<uint8_t> h(WINDOW_HEADER_SIZE, 0);
    int lengths[4];
    // The length counts the closing NUL: "File" gives 5, an empty label 1, and 0 means no label.
    for (int i = 0; i < 4; ++i) lengths[i] = s.has_label[i] ? int(s.labels[i].text.size()) + 1 : 0;
    put16(h, TOP_LABEL_LENGTH, lengths[0]);
    put16(h, RIGHT_LABEL_LENGTH, lengths[1]);
    put16(h, BOTTOM_LABEL_LENGTH, lengths[2]);
    put16(h, LEFT_LABEL_LENGTH, lengths[3]);
    put16(h, CHECK_A, 0x5754);  // "TW"
    put16(h, CHECK_B, 1);
    // The sum of the top label length and the two check words above, so a change to one of them
    // must be made here too; a length of 5 gives 0x575A.
    put16(h, CHECK_WORD, (lengths[0] + 0x5754 + 1) & 0xFFFF);
    put16(h, CELLS, s.rows * s.cols);
    put16(h, BYTES_PER_CELL, 2);
    put16(h, FRAMED, s.framed);
    put16(h, CURSOR_SHOWN, s.cursor_shown);
    put16(h, LINE_WRAP, s.line_wrap);
    put16(h, FOLLOW, s.follow);
    put16(h, WORD_WRAP, s.word_wrap);
    put16(h, CURSOR_COL, s.cursor_col);
    put16(h, CURSOR_ROW, s.cursor_row);
    put16(h, VISIBLE_COL, s.screen_col);
    put16(h, VISIBLE_ROW, s.screen_row);
    put16(h, VISIBLE_WIDTH, s.vis_width);
    put16(h, VISIBLE_HEIGHT, s.vis_height);
    put16(h, FIRST_COL, s.first_col);
    put16(h, COLS, s.cols);
    put16(h, ROWS, s.rows);
    put16(h, FRAME_COLOUR, s.frame_colour);
    put16(h, TOP_LABEL_COLOUR, s.labels[0].colour);
    put16(h, FILL_CHAR, s.fill_char);
    put16(h, FILL_COLOUR, s.fill_colour);
    put16(h, OUTPUT_COLOUR, s.output_colour);
    std::memcpy(&h[FRAME_CHARS], s.frame_chars.data(), std::min<size_t>(s.frame_chars.size(), 11));
    put16(h, TOP_LABEL_POS, s.labels[0].position);
    put16(h, RIGHT_LABEL_POS, s.labels[1].position);
    put16(h, BOTTOM_LABEL_POS, s.labels[2].position);
    put16(h, LEFT_LABEL_POS, s.labels[3].position);
    put16(h, SHADOW_SIDE, s.shadow_side);
    put16(h, RIGHT_LABEL_COLOUR, s.labels[1].colour);
    put16(h, BOTTOM_LABEL_COLOUR, s.labels[2].colour);
    put16(h, LEFT_LABEL_COLOUR, s.labels[3].colour);
    put16(h, SHADOW_CHAR, s.shadow_char);
    put16(h, SHADOW_COLOUR, s.shadow_colour);

    std::vector<uint8_t> out = h;
    // Same order as the lengths in the header, with nothing written for a length of 0.
    for (int i = 0; i < 4; ++i)
        if (s.has_label[i]) {
            out.insert(out.end(), s.labels[i].text.begin(), s.labels[i].text.end());
            out.push_back(0);
        }

    // The cells: the fill, then the frame on the outermost cells, then the drawn characters (a
    // blank in a drawn row leaves what is under it, '~' draws a blank), then the painted colours.
    std::vector<uint8_t> ch(size_t(s.rows * s.cols), uint8_t(s.fill_char));
    std::vector<uint8_t> co(ch.size(), uint8_t(s.fill_colour));
    // Row-major index: with 80 columns, row 2, column 5 is cell 165.
    auto at = [&](int r, int c) { return size_t(r * s.cols + c); };
    // Four separate corners need at least two rows and two columns; a smaller window gets no frame
    // cells.
    if (s.framed && s.rows >= 2 && s.cols >= 2) {
        const std::string& f = s.frame_chars;
        for (int c = 0; c < s.cols; ++c)
            for (int r : {0, s.rows - 1}) ch[at(r, c)] = uint8_t(f[0]), co[at(r, c)] = uint8_t(s.frame_colour);
        for (int r = 0; r < s.rows; ++r)
            for (int c : {0, s.cols - 1}) ch[at(r, c)] = uint8_t(f[1]), co[at(r, c)] = uint8_t(s.frame_colour);
        // Both loops above also write the corner cells, so the corners must come after them.
        ch[at(0, 0)] = uint8_t(f[2]);
        ch[at(0, s.cols - 1)] = uint8_t(f[3]);
        ch[at(s.rows - 1, s.cols - 1)] = uint8_t(f[4]);
        ch[at(s.rows - 1, 0)] = uint8_t(f[5]);
    }
    // Drawn rows may overwrite the frame. They change characters only, never colours, and what
    // lies beyond the last column is dropped.
    for (int r = 0; r < int(s.cell_lines.size()); ++r)
        for (int c = 0; c < int(s.cell_lines[size_t(r)].size()) && c < s.cols; ++c) {
            uint8_t v = uint8_t(s.cell_lines[size_t(r)][size_t(c)]);
            if (v == '~') ch[at(r, c)] = ' ';  // a blank that covers the fill
            else if (v != ' ') ch[at(r, c)] = v;
        }
    // Runs last so that paint can recolour the frame too; a letter without a colour line leaves
    // the cell's colour as it is.
    for (int r = 0; r < int(s.paint_lines.size()); ++r)
        for (int c = 0; c < int(s.paint_lines[size_t(r)].size()) && c < s.cols; ++c) {
            auto it = s.paint_colours.find(s.paint_lines[size_t(r)][size_t(c)]);
            if (it != s.paint_colours.end()) co[at(r, c)] = uint8_t(it->second);
        }
    for (size_t k = 0; k < ch.size(); ++k) {
        out.push_back(ch[k]);
        out.push_back(co[k]);
    }
    return out;
}

}  // namespace

// Images are laid end to end from offset 0 and the directory is appended after the last one. The
// library is built whole in memory before the output is opened.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: build_winlib OUTPUT.win SOURCE.txt...\n");
        return 2;
    }
    // The directory has a fixed size, so this must hold before entries are copied into it.
    if (argc - 2 > WINDOW_DIRECTORY_ENTRIES) {
        std::fprintf(stderr, "build_winlib: a library holds at most %d windows\n", WINDOW_DIRECTORY_ENTRIES);
        return 1;
    }
    std::vector<uint8_t> lib;
    std::vector<uint8_t> dir(WINDOW_DIRECTORY_SIZE, 0);
    put16(dir, 0, argc - 2);
    for (int i = 2; i < argc; ++i) {
        Source s = parse(argv[i]);
        // After the 16-bit count come entries of 18 bytes, 14 for the name and 4 for the offset:
        // the third source (i = 4) starts at byte 38.
        size_t entry = 2 + 18 * size_t(i - 2);
        std::memcpy(&dir[entry], s.name.data(), s.name.size());
        uint32_t offset = uint32_t(lib.size());
        // Low byte first: offset 0x1234 is stored as 34 12 00 00. It is taken before the image is
        // appended, so it points at the image's first byte.
        for (int k = 0; k < 4; ++k) dir[entry + 14 + size_t(k)] = uint8_t(offset >> (8 * k));
        std::vector<uint8_t> img = image(s);
        lib.insert(lib.end(), img.begin(), img.end());
    }
    lib.insert(lib.end(), dir.begin(), dir.end());
    FILE* f = std::fopen(argv[1], "wb");
    // fclose is checked as well because buffered bytes may reach the disk only then, and a full
    // disk would otherwise go unnoticed.
    if (!f || std::fwrite(lib.data(), 1, lib.size(), f) != lib.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "build_winlib: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
