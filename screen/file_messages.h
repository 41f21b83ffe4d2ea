#pragma once
// What the user is told about a file the program could not save: program message 4, and below it
// why (text/save_failure.h).
#include "os/save_file.h"

// Shows message 4 and the reason in the error window, and returns after a key.
void show_save_failure(const os::SaveOutcome& outcome);
