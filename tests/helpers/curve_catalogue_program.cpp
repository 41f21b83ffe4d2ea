// The program with the test catalogue in place of the KVX family's: the same entry as the
// program's (signals, the terminal backend, the run), with a curve group and commands that the
// family's own catalogue lacks, so that tests in a real terminal can reach them.
#include "app/terminal_entry.h"
#include "support/curve_catalogue.h"

int main(int argc, char** argv) {
    testing_support::install_curve_catalogue();
    return run_in_terminal(argc, argv);
}
