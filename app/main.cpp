#include <cstdio>

#include "app/run_module.h"
#include "kit/signals.h"
#include "kit/terminal.h"
#include "link/relay_link.h"

int main(int argc, char** argv) {
    if (argc < 3) return run_module(argc, argv, nullptr);
    // A termination signal ends the run from any key wait: the line is closed on the way out too.
    kit::set_exit_hook([] { close_link(); });
    auto terminal = kit::make_terminal_backend();
    if (!terminal) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", argv[0]);
        return 1;
    }
    return run_module(argc, argv, terminal.get());
}
