#pragma once
// The program's entry: start-up, the model selection, the main menu and the hand-back to the
// launcher.
#include "app/run_state.h"
#include "kit/screen.h"

// Runs the module with the launcher's arguments on `backend` (the terminal, or a test's headless
// screen), settling `run` on the way. Returns the exit status when the launcher could not be
// started in its place: 0, or 2 with a usage line on the error output when fewer than two
// arguments are given.
int run_module(RunState& run, int argc, char** argv, kit::Backend* backend);
