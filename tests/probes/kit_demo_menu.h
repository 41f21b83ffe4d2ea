#pragma once
// The menu bar the kit demo shows: a settings-style bar with two pull-downs and one disabled
// entry, on a blank background, in the program's colours for a colour display. The terminal
// test builds the same screen on the headless backend to compare the two.
#include "kit/menu.h"
#include "kit/window.h"
#include "screen/conventions.h"

namespace kit_demo {

enum Id { EDIT = 1, FILES = 2, RELAY = 3, SWAP = 4, QUIT = 5, LOAD = 21, SAVE = 22, READ = 31, WRITE = 32 };

struct DemoScreen {
    kit::OwnedWindow background;
    kit::MenuBar bar;

    DemoScreen() {
        set_palette();
        background = kit::OwnedWindow(kit::create_window(kit::SCREEN_ROWS, kit::SCREEN_COLS, 1));
        kit::write_text(background, 0, 2, "Text-window kit demo: Esc leaves", 1);
        kit::show_window(background);
        bar.add_entry(EDIT, "Edit", "Edit the values");
        bar.add_pulldown(FILES, "File", "Settings files");
        bar.add_item(FILES, LOAD, "Load", "Load from a file");
        bar.add_item(FILES, SAVE, "Save", "Save to a file");
        bar.add_pulldown(RELAY, "Relay", "The relay");
        bar.add_item(RELAY, READ, "Read", "Read from the relay");
        bar.add_item(RELAY, WRITE, "Write", "Write to the relay");
        bar.add_entry(SWAP, "Swap", "Make the group active");
        bar.add_entry(QUIT, "Quit", "Leave the demo");
        bar.set_colours(menu_colours('C'));
        bar.set_help_place(24, 1);
        bar.set_enabled(SWAP, false);
    }
};

}  // namespace kit_demo
