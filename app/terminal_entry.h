#pragma once
// The program's entry on a real terminal: the signal handlers first, the terminal checked, the
// run on the terminal backend, the line closed on every way out by a signal. The program's main
// is this alone; test programs that install a catalogue of their own call it after that.

// Runs the module with the launcher's arguments; returns the exit status.
int run_in_terminal(int argc, char** argv);
