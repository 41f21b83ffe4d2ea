/*
 * Holds one callback with its context; setting another replaces both, and a null callback makes
 * the wait do nothing.
 */
#include "os/line_wait.h"

namespace os {
namespace {

void (*wait_work)(void*) = nullptr;
void* wait_context = nullptr;

}  // namespace

void set_line_wait_work(void (*work)(void* context), void* context) {
    wait_work = work;
    wait_context = context;
}

void do_line_wait_work() {
    if (wait_work) wait_work(wait_context);
}

}  // namespace os
