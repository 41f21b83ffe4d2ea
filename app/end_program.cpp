/*
 * Ends the process from any depth of calls. The hook comes first, so one that throws leaves the
 * terminal untouched and the process running; otherwise the terminal is restored before the
 * message is printed.
 */
#include "app/end_program.h"

#include <cstdio>
#include <cstdlib>

#include "kit/screen.h"

namespace {
std::function<void(int, const std::string&)> hook;
}

void set_end_program_hook(std::function<void(int, const std::string&)> h) { hook = std::move(h); }

void end_program_with_message(int status, const std::string& message) {
    if (hook) hook(status, message);
    if (kit::Backend* b = kit::backend()) b->restore(true);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(nullptr);
    std::exit(status);
}

void end_program(int status) { end_program_with_message(status, std::string()); }
