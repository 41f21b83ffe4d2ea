#pragma once
// Opens the serial link of the run from the configuration; in modem mode the configured modem
// text goes on the line right after. The relay context learns the port, the device it means and
// the speed, for what the screens say. A failure is shown (program message 7, the port with its
// device and speed, and the reason in the configured language), its reason is kept for the error
// output, and start-up goes on.
#include <cstdint>

#include "app/run_state.h"

// True when the link is open; `run.relay.engine` then talks through it.
bool start_link(RunState& run, LinkOpenError* reason = nullptr);
