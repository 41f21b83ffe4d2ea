#pragma once
// The curve transfer of the main menu: the user chooses a curve file of "crv\", the program loads
// it into the curve group and writes the group to the relay.
#include <string>

#include "catalogue/records.h"
#include "curves/curve_file.h"
#include "curves/curve_table.h"
#include "protocol/relay_context.h"

// Where the curve file list opens (what it lists: CURVE_PATTERN, curves/curve_file.h).
constexpr int CURVE_LIST_ROW = 6;
constexpr int CURVE_LIST_COLUMN = 34;

// Lets the user choose a curve file, loads it into `group`, shows the curve (curve_preview.h) and
// writes the group to the relay (with the access check, the confirmation and the access-code
// broadcast of a group write). 1 when the group was written; 0 when no file was chosen or the user
// left the preview with Esc (silently), the file could not be used (message 2 after any message of
// the load's own) or the write failed (its message, then 7). A write stopped with Esc after some
// of its frames went out says so (its own message), then what the relay was read back to hold, in
// place of 7.
int send_curve_file(RelayContext& relay, Curves& curves, GroupRecord& group);

// After a write stopped part way: reads the group back (the group keeps the values sent) and
// returns the line that says what the relay holds: every value sent (740), how many values
// differ (737), or that the read-back got no answer (739).
std::string read_back_after_stop(RelayContext& relay, GroupRecord& group);
