// The program with the test catalogue of information records installed (the KVX family's holds
// none), for tests in a real terminal: it installs the catalogue and then runs the program's own
// entry on the terminal backend, as the program itself does. TELVARA_TEST_PRINT_STALL_MS, when
// set, shortens the printer's stall limit, so that a test of a stuck printer need not wait the
// whole of it.
#include <chrono>
#include <cstdlib>

#include "app/terminal_entry.h"
#include "catalogue/records.h"
#include "os/printer.h"
#include "support/info_catalogue.h"

int main(int argc, char** argv) {
    install_catalogue(testing_support::info_catalogue());
    os::SuitePrinter printer;
    if (const char* ms = std::getenv("TELVARA_TEST_PRINT_STALL_MS")) {
        printer.set_stall_limit(std::chrono::milliseconds(std::atol(ms)));
        os::set_printer(&printer);
    }
    return run_in_terminal(argc, argv);
}
