#include "curves/screens/curve_transfer.h"

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/storage_loan.h"
#include "curves/curve_file.h"
#include "curves/screens/curve_load.h"
#include "curves/screens/curve_preview.h"
#include "message_names.h"
#include "protocol/failure_messages.h"
#include "protocol/operations.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/exchange_window.h"
#include "settings/screens/settings_file_dialogs.h"
#include "settings/write_check.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace {

// A line longer than the error window's row goes on two rows, cut at a blank.
void show_wrapped_error(const std::string& line) {
    size_t cut = line.size() > ERROR_TEXT_WIDTH ? line.rfind(' ', ERROR_TEXT_WIDTH) : std::string::npos;
    if (cut == std::string::npos) {
        show_error(line.c_str());
        return;
    }
    show_error(line.substr(0, cut).c_str(), line.substr(cut + 1).c_str());
}

}  // namespace

int send_curve_file(RelayContext& relay, Curves& curves, GroupRecord& group) {
    std::optional<std::string> name = choose_file(CURVE_PATTERN, CURVE_LIST_ROW, CURVE_LIST_COLUMN);
    if (!name) return 0;
    // The name as the screen shows it; the file system holds it in its own encoding.
    std::string path = text::file_system_name(std::string(CURVE_DIRECTORY) + *name);
    switch (load_curve_file(curves, path, group)) {
    case CurveLoad::loaded: break;
    case CurveLoad::failed: show_error(text::program_text(msg::INVALID_FILE)); return 0;
    case CurveLoad::failed_with_message: return 0;
    }
    // A file without a curve leaves the group as it is: there is no curve to look at.
    if (curves.header.has_data != 0 && !preview_curve(curves, *name)) return 0;
    TransferReport report;
    TransferOptions write;
    write.report = &report;
    // The journal's entry names the file, and the relay is read back for it: what the relay
    // held of the curve before is not known.
    if (relay.journal) {
        relay.journal->name_file("curve", path);
        relay.journal->expect_group({});
    }
    if (!transfer_group(relay, group, 'E', write)) {
        // Stopped with Esc after frames went out: what the relay holds now is read back and said.
        if (report.sent && report.result == RESULT_STOPPED) {
            show_wrapped_error(read_back_after_stop(relay, group));
            return 0;
        }
        if (relay.journal) relay.journal->not_read_back();
        // What went out, and what the relay answered, in words.
        if (!report.sent) {
            show_error(text::program_text(msg::CURVE_NOTHING_SENT));
            return 0;
        }
        std::string line = text::program_text(msg::CURVE_NOT_WRITTEN) + std::to_string(report.step.frames) +
                           text::program_text(msg::OF) + std::to_string(report.step.frames_total);
        show_error(line.c_str(), text::program_text(relay_error_message(report.result)));
        return 0;
    }
    std::string said;
    if (relay.journal) said = read_back_after_stop(relay, group);
    // The result: what was sent, and that the relay confirmed it (its reply carried the mask sent).
    std::string line = text::program_text(msg::CURVE_WRITTEN) + std::to_string(report.step.frames) +
                       text::program_text(msg::CURVE_FRAMES) + std::to_string(report.step.bytes) +
                       text::program_text(msg::CURVE_BYTES);
    show_notice(line.c_str(), {text::program_text(msg::CURVE_CONFIRMED)});
    // The read-back is said only when the relay holds otherwise than sent, or did not answer.
    if (!said.empty() && said.rfind(text::program_text(msg::FAILED_BUT_HELD), 0) != 0) show_wrapped_error(said);
    return 1;
}

std::string read_back_after_stop(RelayContext& relay, GroupRecord& group) {
    const std::vector<uint8_t> sent(group.storage, group.storage + group.size);
    TransferOptions quiet;
    quiet.show_failure = false;
    int read = 0;
    std::vector<uint8_t> held;
    {
        // Read into the group on loan: the group keeps the curve loaded.
        StorageLoan lent(group);
        read = transfer_group(relay, group, 'L', quiet);
        held.assign(group.storage, group.storage + group.size);
    }
    if (relay.journal) relay.journal->read_back(read != 0, held);
    if (!read) return text::program_text(msg::READ_BACK_UNANSWERED);
    ReadBack check = compare_read_back(group, sent, held);
    if (check.differing.empty()) return text::program_text(msg::FAILED_BUT_HELD) + values_count_text(check.values_sent);
    return text::program_text(msg::OTHER_VALUES) + std::to_string(check.differing.size());
}
