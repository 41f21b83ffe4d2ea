#pragma once
// The program's entry: start-up, the model selection, the main menu and the hand-back to the
// launcher. Returns the exit status (when the launcher could not be started in its place).
int run_module(int argc, char** argv);
