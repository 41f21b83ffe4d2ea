// Arbitrary bytes as a window library: the directory search and the image load must fail cleanly
// or build a window, never read outside what was read from the file; every window built is then
// shown and drawn on the headless screen, written into, and composed, so that whatever place,
// size, label or shadow an image gives cannot make the drawing overflow or touch a cell outside.
// The library's start-up check goes over the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/scratch_file.h"
#include "kit/headless.h"
#include "kit/screen.h"
#include "kit/window.h"
#include "screen/window_library.h"

namespace {

// Shows the window, writes into it at places taken from the image's own cursor and at the
// extremes, composes the screen and reads every cell of it.
void draw(kit::WindowId w, kit::HeadlessBackend& screen) {
    if (w <= 0) return;
    kit::show_window(w);
    int row = 0, col = 0;
    kit::get_cursor(w, row, col);
    kit::write_text(w, kit::AT_CURSOR, kit::AT_CURSOR, "Texto de prueba\nsegunda linea");
    kit::write_text(w, row, col + 1, "x");
    kit::write_text(w, 3, 2, "Error");
    kit::paint(w, row, col, 80, 13);
    kit::set_label(w, kit::SIDE_TOP, 0, " Error ", 2);
    unsigned sum = 0;
    const kit::Grid& g = screen.grid();
    for (const auto& line : g.cells)
        for (const kit::ScreenCell& c : line) sum += c.ch + c.attr;
    volatile unsigned sink = sum + unsigned(g.cursor_row + g.cursor_col);
    (void)sink;
    kit::destroy_window(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::write_scratch_file("window", ".win", data, size);
    if (path.empty()) return 0;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    kit::HeadlessBackend screen;
    kit::set_backend(&screen);
    // Image at the start of the file, and through the directory (without the error window: a
    // name that is not there gives offset 0 after it, which needs no screen here).
    draw(load_window_image(f), screen);
    unsigned char dir[WINDOW_DIRECTORY_SIZE];
    if (size >= sizeof dir && std::fseek(f, -WINDOW_DIRECTORY_SIZE, SEEK_END) == 0 &&
        std::fread(dir, 1, sizeof dir, f) == sizeof dir && (dir[0] | dir[1]) != 0) {
        char name[15] = {};
        for (int i = 0; i < 14; ++i) name[i] = char(dir[2 + i]);
        long offset = find_window_offset(f, name);
        if (offset > 0 && std::fseek(f, offset, SEEK_SET) == 0) draw(load_window_image(f), screen);
    }
    std::fclose(f);
    // The start-up check of a whole library: every image its directory names, built and dropped.
    volatile bool usable = bool(WindowLibrary(path).check());
    (void)usable;
    kit::set_backend(nullptr);
    return 0;
}
