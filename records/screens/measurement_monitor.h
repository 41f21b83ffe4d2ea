#pragma once
// The measurement screen: a group read from the relay and drawn again and again, at most as often
// as a person can follow, until a key is pressed or a read fails.
#include "catalogue/records.h"
#include "protocol/relay_context.h"
#include "records/monitor_rate.h"

// Runs the measurement screen of `group` for the model named `model` (shown on the window's top
// line); `display_kind` 'C' is a colour display. It reads the group at most `turns_per_second`
// times a second (0: as fast as the line answers), waiting on the keyboard between turns, so a key
// ends it at once. The bottom row names the key that stops it, the time of the last good reading
// and the turns per second (before the first reading: that one is under way). A key pressed during
// a turn leaves that turn's reading at once (at a frame boundary, or in the wait for the reply;
// nothing half sent), ends the screen and is dropped, so the menu never sees it. A failed read
// ends it after its message.
void measurement_monitor(RelayContext& relay, GroupRecord& group, const char* model, char display_kind,
                         double turns_per_second = DEFAULT_MONITOR_HZ);

// The rate of this run: the default when the variable is unset or empty; when its text is not a
// rate, the error window says so and what it takes, and the default is used.
double monitor_rate_of_run();
