// Shows a test pattern on the terminal through the window layer and the terminal backend, then
// shows the DOS code of every key read ("key 0x4800") until Esc twice in a row (ends clearing
// the screen) or 'q' (ends leaving the screen as it is). With --fatal-key, '!' raises SIGSEGV,
// to see the terminal given back after a crash.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kit/screen.h"
#include "kit/terminal.h"
#include "kit/window.h"

namespace {

// Logical colours of the pattern.
constexpr int FRAME = 40;
constexpr int TEXT = 41;
constexpr int BLOCKS = 42;
constexpr int RED = 43;
constexpr int GREEN = 44;
constexpr int BRIGHT_BACK = 45;

void draw_pattern(kit::WindowId w, bool colour) {
    kit::set_colour(FRAME, 0x1F);
    kit::set_colour(TEXT, 0x07);
    kit::set_colour(BLOCKS, 0x1E);
    kit::set_colour(RED, 0x4F);
    kit::set_colour(GREEN, 0x2A);
    kit::set_colour(BRIGHT_BACK, 0xC0);
    // Double-line frame: horizontal, vertical, then the corners from the top-left clockwise.
    kit::set_frame(w, "\xCD\xBA\xC9\xBB\xBC\xC8", FRAME);
    kit::set_label(w, kit::SIDE_TOP, kit::LABEL_CENTRED, " Terminal probe ", FRAME);
    kit::write_text(w, 2, 2, colour ? "display: colour" : "display: monochrome", TEXT);
    kit::write_text(w, 3, 2,
                    "Configuraci\xA2n se\xA4"
                    "al \x82\x85\x81\x87 \x80\xA5",
                    TEXT);
    kit::write_text(w, 4, 2, "\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB\xDC\xDC\xDF\xDF", BLOCKS);
    kit::write_text(w, 5, 2, " red ", RED);
    kit::write_text(w, 5, 8, " green ", GREEN);
    kit::write_text(w, 5, 16, " bright back ", BRIGHT_BACK);
    kit::write_text(w, 6, 2, "pid " + std::to_string(getpid()), TEXT);
    kit::write_text(w, 22, 2, "Esc Esc or q ends", TEXT);
}

}  // namespace

int main(int argc, char** argv) {
    bool fatal_key = argc > 1 && std::strcmp(argv[1], "--fatal-key") == 0;
    kit::TerminalCheck check = kit::check_terminal();
    auto term = check.fault == kit::TerminalFault::none ? kit::make_terminal_backend() : nullptr;
    if (!term) {
        std::fprintf(stderr, "term_probe: %s\n",
                     check.message.empty() ? "the terminal could not be set up" : check.message.c_str());
        return 1;
    }
    kit::set_backend(term.get());
    kit::OwnedWindow w(kit::create_window(kit::SCREEN_ROWS, kit::SCREEN_COLS, 0));
    draw_pattern(w, term->colour_display());
    kit::show_window(w);

    int last = 0;
    int count = 0;
    for (;;) {
        int k = kit::read_key();
        char line[40];
        std::snprintf(line, sizeof line, "key 0x%04X", unsigned(k));
        kit::write_text(w, 8, 2, line, TEXT);
        std::snprintf(line, sizeof line, "keys read: %d", ++count);
        kit::write_text(w, 9, 2, line, TEXT);
        kit::flush();
        if (k == 'q') {
            term->restore(false);
            break;
        }
        if (k == kit::keys::ESC && last == kit::keys::ESC) {
            term->restore(true);
            break;
        }
        if (fatal_key && k == '!') raise(SIGSEGV);
        last = k;
    }
    kit::set_backend(nullptr);
    return 0;
}
