#include <cstdio>

#include "app/run_module.h"
#include "app/run_state.h"
#include "kit/signals.h"
#include "kit/terminal.h"
#include "link/relay_link.h"

namespace {
// The run of this process. The exit hook of a termination signal reaches it here, as a signal
// can end the run from any key wait.
RunState* the_run = nullptr;
}  // namespace

int main(int argc, char** argv) {
    RunState run;
    if (argc < 3) return run_module(run, argc, argv, nullptr);
    the_run = &run;
    // A termination signal ends the run from any key wait: the line is closed on the way out too.
    kit::set_exit_hook([] {
        if (the_run) close_link(the_run->link);
    });
    auto terminal = kit::make_terminal_backend();
    if (!terminal) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", argv[0]);
        return 1;
    }
    return run_module(run, argc, argv, terminal.get());
}
