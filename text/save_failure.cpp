/*
 * Picks the reason line for a failed save: the not_regular fault is tested first, so system_error
 * counts only for other faults, and codes without a case get their words from os::save_fault_text.
 */
#include "text/save_failure.h"

#include <cerrno>

#include "message_names.h"
#include "text/catalog.h"

std::string save_failure_reason(const os::SaveOutcome& outcome) {
    if (outcome.fault == os::SaveFault::not_regular) return text::program_text(msg::SAVE_NOT_REGULAR);
    switch (outcome.system_error) {
    case EACCES:
    case EPERM: return text::program_text(msg::SAVE_NOT_PERMITTED);
    case EROFS: return text::program_text(msg::SAVE_READ_ONLY_DISK);
    case ENOENT:
    case ENOTDIR: return text::program_text(msg::SAVE_NO_DIRECTORY);
    case ENOSPC:
    case EDQUOT: return text::program_text(msg::SAVE_DISK_FULL);
    default: return os::save_fault_text(outcome);
    }
}
