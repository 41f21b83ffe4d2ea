#pragma once
// What the user is told about a file the program could not save: program message 4, and below it
// why, in the configured language where the catalogue has the words, else the system's.
#include <string>

#include "os/save_file.h"

// The reason line for a failed save.
std::string save_failure_reason(const os::SaveOutcome& outcome);

// Shows message 4 and the reason in the error window, and returns after a key.
void show_save_failure(const os::SaveOutcome& outcome);
