/*
 * Lends the engine a frame trace that the run owns; one that fails to open is dropped before the
 * engine sees it.
 */
#include "app/start_trace.h"

#include <cstdlib>

#include "protocol/frame_trace.h"

std::string start_trace(RunState& run) {
    const char* path = std::getenv(TRACE_VARIABLE);
    if (!path || !*path) return {};
    auto trace = std::make_unique<FrameTrace>();
    std::string reason;
    if (!trace->open(path, &reason)) return std::string("the trace ") + path + " cannot be written: " + reason;
    run.trace = std::move(trace);
    run.engine->trace = run.trace.get();
    return {};
}

void end_trace(RunState& run) {
    // Cleared first, so the engine is not left pointing at a destroyed trace.
    run.engine->trace = nullptr;
    run.trace.reset();
}
