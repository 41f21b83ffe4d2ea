// The program with the test catalogue of information records installed (the KVX family's holds
// none), for tests in a real terminal: it installs the catalogue and then runs the program's own
// entry on the terminal backend, as the program itself does.
#include "app/terminal_entry.h"
#include "catalogue/records.h"
#include "support/info_catalogue.h"

int main(int argc, char** argv) {
    install_catalogue(testing_support::info_catalogue());
    return run_in_terminal(argc, argv);
}
