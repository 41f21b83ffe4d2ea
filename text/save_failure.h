#pragma once
// Why a file could not be saved, in words the user reads: in the configured language where the
// catalogue has the words, else the system's (the window that shows it: screen/file_messages.h).
#include <string>

#include "os/save_file.h"

// The reason line for a failed save.
std::string save_failure_reason(const os::SaveOutcome& outcome);
