#include "text/save_failure.h"

#include <cerrno>

#include "text/catalog.h"

namespace {

// Catalogue texts of the reasons.
constexpr int NOT_REGULAR = 590;
constexpr int NOT_PERMITTED = 591;
constexpr int READ_ONLY_DISK = 592;
constexpr int NO_DIRECTORY = 593;
constexpr int DISK_FULL = 594;

}  // namespace

std::string save_failure_reason(const os::SaveOutcome& outcome) {
    if (outcome.fault == os::SaveFault::not_regular) return text::program_text(NOT_REGULAR);
    switch (outcome.system_error) {
        case EACCES:
        case EPERM: return text::program_text(NOT_PERMITTED);
        case EROFS: return text::program_text(READ_ONLY_DISK);
        case ENOENT:
        case ENOTDIR: return text::program_text(NO_DIRECTORY);
        case ENOSPC:
        case EDQUOT: return text::program_text(DISK_FULL);
        default: return os::save_fault_text(outcome);
    }
}
