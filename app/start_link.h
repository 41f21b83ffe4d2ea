#pragma once
// Opens the serial link of the run from the configuration; in modem mode the configured modem
// text goes on the line right after. A failure is shown (program message 7), its reason is kept
// for the error output, and start-up goes on.
#include "app/run_state.h"

// True when the link is open; `run.relay.engine` then talks through it.
bool start_link(RunState& run, LinkOpenError* reason = nullptr);
