/*
 * Turns the outcome of a failed save into a reason and shows it below the FILE_INCOMPLETE message.
 */
#include "screen/file_messages.h"

#include <string>

#include "message_names.h"
#include "screen/conventions.h"
#include "text/catalog.h"
#include "text/save_failure.h"

void show_save_failure(const os::SaveOutcome& outcome) {
    std::string reason = save_failure_reason(outcome);
    show_error(text::program_text(msg::FILE_INCOMPLETE), reason.c_str());
}
