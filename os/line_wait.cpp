#include "os/line_wait.h"

namespace os {
namespace {

// The one keyboard of the process and what the waits for the line found of it.
struct LineWaitInput {
    int fd = -1;
    enum class Found { nothing_yet, quiet, ready } found = Found::nothing_yet;
};

void (*wait_work)(void*) = nullptr;
void* wait_context = nullptr;
LineWaitInput input;

}  // namespace

void set_line_wait_work(void (*work)(void* context), void* context) {
    wait_work = work;
    wait_context = context;
}

void do_line_wait_work() {
    if (wait_work) wait_work(wait_context);
}

void set_line_wait_input(int fd) { input = LineWaitInput{fd}; }

int line_wait_input() { return input.found == LineWaitInput::Found::ready ? -1 : input.fd; }

void line_input_found(bool ready) {
    if (input.fd < 0) return;
    input.found = ready ? LineWaitInput::Found::ready : LineWaitInput::Found::quiet;
}

bool take_line_input_quiet() {
    bool quiet = input.found == LineWaitInput::Found::quiet;
    input.found = LineWaitInput::Found::nothing_yet;
    return quiet;
}

}  // namespace os
