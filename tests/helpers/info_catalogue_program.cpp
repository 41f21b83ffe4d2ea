// The program with the test catalogue of information records installed (the KVX family's holds
// none), for tests in a real terminal: it installs the catalogue and then runs the program's own
// entry on the terminal backend, as the program itself does.
#include <cstdio>

#include "app/run_module.h"
#include "app/run_state.h"
#include "kit/signals.h"
#include "kit/terminal.h"
#include "link/relay_link.h"
#include "support/info_catalogue.h"

namespace {
RunState* the_run = nullptr;
}  // namespace

int main(int argc, char** argv) {
    install_catalogue(testing_support::info_catalogue());
    RunState run;
    if (argc < 3) return run_module(run, argc, argv, nullptr);
    the_run = &run;
    kit::install_signal_handlers();
    kit::set_exit_hook([] {
        if (the_run) close_link(the_run->link);
    });
    kit::TerminalCheck check = kit::check_terminal();
    if (check.fault != kit::TerminalFault::none) {
        std::fprintf(stderr, "%s\n", check.message.c_str());
        return 4;
    }
    auto terminal = kit::make_terminal_backend();
    if (!terminal) return 3;
    return run_module(run, argc, argv, terminal.get());
}
