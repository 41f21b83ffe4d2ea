#pragma once
// The calls with which every screen talks to the relay: read or write a group, make a settings
// group the active one, read or clear information records, send a command. Each checks the access
// level where it changes the relay, asks the operator where the record wants it, broadcasts the
// access code ahead of writes and commands, and shows the message of any failure.
#include <cstdint>

#include "catalogue/records.h"

// Question kinds of confirm_action: they only tell the caller's purpose.
constexpr int CONFIRM_GROUP = 1;
constexpr int CONFIRM_COMMAND = 3;
constexpr int CONFIRM_INFORMATION_CLEAR = 4;

// Reads ('L') or writes ('E') the group. 1 on success, 0 otherwise (after its message).
int transfer_group(GroupRecord& group, char subcode);
// Makes the group the relay's active settings group and exchanges it with the active slot.
int swap_active_group(GroupRecord& group);
// Reads ('L') or clears ('R') the relay's records of the kind: the number of records stored, 0 on
// failure.
uint16_t read_information(InfoRecord& record, char subcode);
// Sends the command. 1 on success, 0 otherwise.
int send_command(CommandRecord& command);
// Asks the yes/no question with the record's title: 1 yes ("S", "s", "Y", "y"), 0 no.
int confirm_action(uint16_t title, int question_kind);
// Shows the message of a result code in the error window.
void show_relay_error(uint16_t result);
// The progress bar of multi-frame exchanges, in the window on top.
void step_progress(char operation, char subcode, uint8_t sequence);

// Program message of each result code 0 to 7 and 101 to 109; other codes show message 7.
uint16_t relay_error_message(uint16_t result);

// Ticks waited after the access-code broadcast: before a settings write, before another command.
constexpr unsigned ACCESS_CODE_WAIT_WRITE = 15;
constexpr unsigned ACCESS_CODE_WAIT_COMMAND = 5;
