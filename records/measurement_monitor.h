#pragma once
// The measurement screen: a group read from the relay and drawn again and again, with no pause
// between turns, until a key is pressed or a read fails.
#include "catalogue/records.h"
#include "relay/relay_context.h"

// Runs the measurement screen of `group` for the model named `model` (shown on the window's top
// line); `display_kind` 'C' is a colour display. A key pressed during a turn ends the screen after
// that turn and is dropped, so the menu never sees it. A failed read ends it after its message.
void measurement_monitor(RelayContext& relay, GroupRecord& group, const char* model, char display_kind);
