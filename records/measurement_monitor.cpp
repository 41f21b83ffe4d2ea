#include "records/measurement_monitor.h"

#include "kit/window.h"
#include "relay/relay_operations.h"
#include "settings/group_display.h"
#include "kit/help_window.h"
#include "screen/conventions.h"
#include "screen/screen_help.h"
#include "screen/window_library.h"

// Each turn draws over the last: the group display writes only the values whose text changed and
// blanks what a shorter value leaves of the one before, so no digit of an old reading stays beside
// a new one, and a turn where nothing changed sends nothing to the terminal.
void measurement_monitor(RelayContext& relay, GroupRecord& group, const char* model, char display_kind) {
    kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "entrada.win"));
    kit::set_cursor_shown(window, false);
    // The first turn counts as following a good read.
    bool last_read_ok = true;
    GroupDisplay display;
    for (;;) {
        while (!key_pressed() && last_read_ok) {
            last_read_ok = transfer_group(relay, group, 'L') == 1;
            if (last_read_ok) display.show(group, window, model, display_kind);
        }
        // The key that ended the screen is the monitor's: the menu must not act on it. The help
        // key shows the monitor's help, and the readings go on.
        if (!key_pressed() || !kit::is_help_key(wait_key()) || !last_read_ok) break;
        show_screen_help(help::MONITOR);
    }
    kit::set_cursor_shown(window, true);
    kit::hide_window(window);
}
