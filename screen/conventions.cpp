#include "screen/conventions.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "kit/screen.h"
#include "message_names.h"
#include "screen/window_library.h"
#include "text/catalog.h"

const uint8_t PALETTE[17] = {0x1F, 0x1E, 0x4F, 0x6F, 0xAF, 0x2F, 0xCF, 0x70, 0x7E,
                             0x0F, 0x12, 0x1A, 0x40, 0xF0, 0x00, 0x31, 0x11};

void set_palette() {
    for (int i = 0; i < 17; ++i) kit::set_colour(17 + i, PALETTE[i]);
}

namespace {

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::vector<char> big(size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), size_t(n));
}

}  // namespace

bool print_at(kit::WindowId window, int row, int column, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return kit::write_text(window, row, column, s);
}

bool print_coloured(kit::WindowId window, int row, int column, int colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return kit::write_text(window, row, column, s, colour);
}

bool print_top(int row, int column, int colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return kit::write_text(kit::top_window(), row, column, s, colour);
}

void print_title(kit::WindowId window, int row) { print_at(window, row, 65, " %s ", PRODUCT_TITLE); }

namespace {

// The error window drawn by the program itself, in the place and look of "centro.win": used when
// that image cannot be loaded (missing from the library, damaged, or while the library reports
// its own missing window), so that every error is read before its key wait.
kit::WindowId plain_error_window() {
    kit::WindowId w = kit::create_window(9, 56, 24);
    kit::set_visible_part(w, 8, 12, 9, 56, 0);
    kit::set_output_colour(w, 24);
    kit::set_frame(w, "\xCD\xBA\xC9\xBB\xBC\xC8", 24);
    kit::set_shadow(w, MENU_SHADOW_SIDE, MENU_SHADOW_CHAR, 31);
    kit::show_window(w);
    return w;
}

}  // namespace

void show_error(const char* text) { show_error(text, std::vector<std::string>{}); }

void show_error(const char* text, const char* reason) {
    show_error(text, reason ? std::vector<std::string>{reason} : std::vector<std::string>{});
}

void show_error(const char* text, const std::vector<std::string>& reasons) {
    show_message_window(msg::ERROR_TITLE, text, reasons);
}

void show_notice(const char* text, const std::vector<std::string>& lines) {
    show_message_window(msg::NOTICE_TITLE, text, lines);
}

void show_message_window(int title, const char* text, const std::vector<std::string>& reasons) {
    // A missing error window is reported in the error window while it is being opened: that
    // report, and the text it interrupted, get the plain window in its place (the library's
    // first window, which the load falls back on, is not an error window).
    static bool opening = false;
    static bool reported_inside = false;
    kit::OwnedWindow w;
    if (opening) {
        reported_inside = true;
    } else {
        opening = true;
        reported_inside = false;
        w = kit::OwnedWindow(open_library_window(WINDOW_LIBRARY, "centro.win"));
        opening = false;
        if (reported_inside) w.reset();
    }
    if (w.get() < 0) w = kit::OwnedWindow(plain_error_window());
    if (text::program_catalog.loaded()) {
        kit::set_label(w, kit::SIDE_TOP, 0, text::program_text(title), 2);
        // The key that closes it, on its bottom frame line.
        kit::set_label(w, kit::SIDE_BOTTOM, kit::LABEL_CENTRED,
                       std::string(" ") + text::program_text(msg::ANY_KEY) + " ", 2);
    }
    kit::write_text(w, 3, 2, text, 13);
    constexpr size_t MAX_REASONS = 4;
    for (size_t i = 0; i < reasons.size() && i < MAX_REASONS; ++i)
        kit::write_text(w, int(4 + i), 2, std::string_view(reasons[i]).substr(0, ERROR_TEXT_WIDTH), 13);
    wait_key();
    kit::hide_window(w);
}

int wait_key() { return kit::read_key(); }

bool key_pressed() { return kit::key_waiting(); }

int value_colour(char display_kind) { return display_kind == 'C' ? 17 : 24; }

int changed_value_colour(char display_kind) { return display_kind == 'C' ? 18 : 26; }

int alarm_colour(char display_kind) { return display_kind == 'C' ? 19 : 30; }

bool colours_shown(char display_kind) {
    return display_kind == 'C' && kit::backend() && kit::backend()->colour_display();
}

MenuColours menu_colours(char display_kind) {
    if (display_kind == 'C') return {10, 9, 9, 31, 10, 18, 27, 5};
    return {10, 9, 2, 7, 10, 1, 1, 24};
}
