#pragma once
// The curve transfer of the main menu: the user chooses a curve file of "crv\", the program loads
// it into the curve group and writes the group to the relay.
#include "catalogue/records.h"
#include "curves/curve_table.h"
#include "relay/relay_context.h"

// Where the curve file list opens, and what it lists.
inline constexpr const char* CURVE_PATTERN = "crv\\*.crv";
inline constexpr const char* CURVE_DIRECTORY = "crv\\";
constexpr int CURVE_LIST_ROW = 6;
constexpr int CURVE_LIST_COLUMN = 34;

// Lets the user choose a curve file, loads it into `group`, shows the curve (curve_preview.h) and
// writes the group to the relay (with the access check, the confirmation and the access-code
// broadcast of a group write). 1 when the group was written; 0 when no file was chosen or the user
// left the preview with Esc (silently), the file could not be used (message 2 after any message of
// the load's own) or the write failed (its message, then 7).
int send_curve_file(RelayContext& relay, Curves& curves, GroupRecord& group);
