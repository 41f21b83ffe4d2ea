/*
 * Hands the command line to run_in_terminal and returns its status.
 */
#include "app/terminal_entry.h"

int main(int argc, char** argv) { return run_in_terminal(argc, argv); }
