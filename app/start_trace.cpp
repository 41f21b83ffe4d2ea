/*
 * Hangs a trace named by the environment on the run, lending the engine a plain pointer that is
 * cleared before the trace is freed.
 */
#include "app/start_trace.h"

#include <cstdlib>

#include "protocol/frame_trace.h"

std::string start_trace(RunState& run) {
    const char* path = std::getenv(TRACE_VARIABLE);
    if (!path || !*path) return {};
    auto trace = std::make_unique<FrameTrace>();
    std::string reason;
    // Returning here frees the local trace; the run and its engine are still untouched.
    if (!trace->open(path, &reason)) return std::string("the trace ") + path + " cannot be written: " + reason;
    run.trace = std::move(trace);
    run.engine->trace = run.trace.get();
    return {};
}

std::string end_trace(RunState& run) {
    run.engine->trace = nullptr;
    if (!run.trace) return {};
    run.trace->close();
    std::string told;
    if (!run.trace->failure().empty())
        told = "the trace " + run.trace->path() + " could not be written whole: " + run.trace->failure() +
               " (what it holds ends with the last line written)";
    // Freed only after the sentence has taken its path and failure; a second call then finds no
    // trace and returns empty.
    run.trace.reset();
    return told;
}
