#pragma once
// The main menu of the shipped family, offline, on its background, with every kind of entry the
// family has (settings and measurement groups): the screen tests' main menu.
#include <gtest/gtest.h>

#include <cstring>

#include "app/main_menu.h"
#include "app/run_state.h"
#include "kit/window.h"
#include "model/menu_selection.h"
#include "screen/window_library.h"

namespace testing_support {

struct ShippedMainMenu {
    explicit ShippedMainMenu(RunState& run) : background(open_library_window(WINDOW_LIBRARY, "vacia.win")) {
        run.config.display_kind = 'C';
        run.run_mode = MODE_OFFLINE;
        std::strcpy(run.model.selected_model, "KVX1201A");
        for (char code : {'G', 'P'}) run.model.menu_selection.entries.push_back({code, 'A', 0, '*', 0});
        for (char code : {'R', 'D'}) run.model.menu_selection.entries.push_back({code, 'D', 0, '*', 0});
        count_menu_kinds(run.model.menu_selection);
        EXPECT_TRUE(menu.build(run));
    }
    kit::OwnedWindow background;
    MainMenu menu;
};

}  // namespace testing_support
