#pragma once
// The frame trace of a run: when the variable TELVARA_TRACE names a file (the launcher passes
// only its two arguments), every frame and event of the line goes there (protocol/frame_trace.h).
#include <string>

#include "app/run_state.h"

constexpr const char* TRACE_VARIABLE = "TELVARA_TRACE";

// Opens the trace the variable names and hangs it on the run's engine. Empty when there is none
// to open or it opened; otherwise the sentence for the error output (the run goes on untraced).
std::string start_trace(RunState& run);

// Writes out and closes the trace, before the hand-back replaces the program. Empty when it was
// written whole (or there was none); otherwise the sentence for the error output.
std::string end_trace(RunState& run);
