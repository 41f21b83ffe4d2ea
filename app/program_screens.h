#pragma once
// The program's own screens behind the main menu's choices, on the run's state.
#include "app/main_menu.h"
#include "app/run_state.h"

// The screens the main menu opens in the program: the settings menu, the curve transfer, the
// measurement monitor, the information display (in the window the main menu opens for it) and
// the sending of a command. They hold `run` by reference.
MainMenuScreens program_screens(RunState& run);
