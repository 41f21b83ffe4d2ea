// The program with the test catalogue in place of the KVX family's: the same entry as the
// program's (signals, the terminal backend, the run), with a curve group and commands that the
// family's own catalogue lacks, so that tests in a real terminal can reach them.
#include <cstdio>

#include "app/run_module.h"
#include "app/run_state.h"
#include "kit/signals.h"
#include "kit/terminal.h"
#include "link/relay_link.h"
#include "support/curve_catalogue.h"

namespace {
RunState* the_run = nullptr;
}  // namespace

int main(int argc, char** argv) {
    testing_support::install_curve_catalogue();
    RunState run;
    if (argc < 3) return run_module(run, argc, argv, nullptr);
    the_run = &run;
    kit::install_signal_handlers();
    kit::set_exit_hook([] {
        if (the_run) close_link(the_run->link);
    });
    kit::TerminalCheck check = kit::check_terminal();
    if (check.fault != kit::TerminalFault::none) {
        std::fprintf(stderr, "curve_catalogue_program: %s\n", check.message.c_str());
        return 3;
    }
    auto terminal = kit::make_terminal_backend();
    if (!terminal) return 3;
    return run_module(run, argc, argv, terminal.get());
}
