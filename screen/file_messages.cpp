#include "screen/file_messages.h"

#include <string>

#include "screen/conventions.h"
#include "text/catalog.h"
#include "text/save_failure.h"

namespace {

constexpr int CANNOT_WRITE = 4;

}  // namespace

void show_save_failure(const os::SaveOutcome& outcome) {
    std::string reason = save_failure_reason(outcome);
    show_error(text::program_text(CANNOT_WRITE), reason.c_str());
}
