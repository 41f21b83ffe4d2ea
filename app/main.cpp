#include <cstdio>

#include "app/run_module.h"
#include "kit/terminal.h"

int main(int argc, char** argv) {
    if (argc < 3) return run_module(argc, argv, nullptr);
    auto terminal = kit::make_terminal_backend();
    if (!terminal) {
        std::fprintf(stderr, "%s: standard input and output must be a terminal\n", argv[0]);
        return 1;
    }
    return run_module(argc, argv, terminal.get());
}
