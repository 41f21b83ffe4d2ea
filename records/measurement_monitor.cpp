#include "records/measurement_monitor.h"

#include <cstring>
#include <vector>

#include "kit/window.h"
#include "protocol/relay_operations.h"
#include "settings/group_display.h"
#include "screen/conventions.h"
#include "screen/window_library.h"

void measurement_monitor(RelayContext& relay, GroupRecord& group, const char* model, char display_kind) {
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "entrada.win"));
    kit::set_cursor_shown(window, false);
    // The window as the library drew it. Each turn draws on a fresh copy of it: a value whose
    // text got shorter (10.50 A falling to 9.50 A) would otherwise keep the last digits of the
    // one before and show a number the relay never sent.
    std::vector<kit::Cell> image;
    if (const kit::Cell* cells = kit::cell_buffer(window))
        image.assign(cells, cells + kit::cell_buffer_size(window) / sizeof(kit::Cell));
    // The first turn counts as following a good read.
    bool last_read_ok = true;
    while (!key_pressed() && last_read_ok) {
        last_read_ok = transfer_group(relay, group, 'L') == 1;
        if (last_read_ok) {
            if (kit::Cell* cells = kit::cell_buffer(window); cells && !image.empty())
                std::memcpy(cells, image.data(), image.size() * sizeof(kit::Cell));
            show_group_values(group, window, model, display_kind);
        }
    }
    // The key that ended the screen is the monitor's: the menu must not act on it.
    if (key_pressed()) wait_key();
    kit::set_cursor_shown(window, true);
    kit::hide_window(window);
}
