// Shows one menu bar of the text-window kit on the terminal and, once the user has chosen an
// entry or left with Esc, prints "chosen: <id>" or "chosen: none".
#include <cstdio>
#include <optional>

#include "kit/terminal.h"
#include "tests/probes/kit_demo_menu.h"

int main() {
    auto term = kit::make_terminal_backend();
    if (!term) {
        std::fprintf(stderr, "kit_demo: standard input and output must be a terminal\n");
        return 1;
    }
    kit::set_backend(term.get());
    std::optional<int> chosen;
    {
        kit_demo::DemoScreen demo;
        chosen = demo.bar.run();
    }
    term->restore(true);
    kit::set_backend(nullptr);
    if (chosen)
        std::printf("chosen: %d\n", *chosen);
    else
        std::printf("chosen: none\n");
    return 0;
}
