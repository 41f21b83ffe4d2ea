/*
 * Sends a group to the relay, reads it back and turns the result into one line of text. Two
 * lambdas wrap transfer_group, 'E' to write and 'L' to read, and go to write_then_read_back; what
 * they leave in the locals here picks the message afterwards. The returns before the comparison
 * leave read_back false, those after it set it true.
 */
#include "settings/screens/write_and_verify.h"

#include "message_names.h"
#include "protocol/operations.h"
#include "relay/relay_operations.h"
#include "screen/relay_screens.h"
#include "text/catalog.h"

WriteOutcome write_and_verify(RelayContext& relay, GroupRecord& group, RelayCopies& copies, const char* model,
                              const ValueOrigins* origins) {
    const WriteQuestion question = write_question(group, copies);
    bool stopped = false;  // the user stopped the write with Esc
    auto write = [&](bool& sent) {
        TransferReport report;
        TransferOptions options;
        options.question = &question;
        options.report = &report;
        options.model = model;
        options.origins = origins;
        int written = transfer_group(relay, group, 'E', options);
        sent = report.sent;
        // Copied out of the lambda because its report ends with the call, while the outcome line
        // must still tell a stop from a failure.
        stopped = report.result == RESULT_STOPPED;
        return written != 0;
    };
    TransferReport read_report;
    auto read = [&] {
        TransferOptions quiet;
        quiet.show_failure = false;
        quiet.report = &read_report;
        return transfer_group(relay, group, 'L', quiet) != 0;
    };
    VerifiedWrite v = write_then_read_back(group, copies, write, read, relay.journal);
    if (!v.sent) return {v.written ? std::string() : std::string(text::program_text(msg::NOT_WRITTEN))};
    // A read-back whose reply left items out proves nothing of them: the write is not verified.
    if (!v.read_back && read_report.result == RESULT_INCOMPLETE)
        return {text::program_text(msg::READ_BACK_LEFT_OUT) + item_labels(group, read_report.left_out)};
    if (!v.read_back) return {text::program_text(msg::READ_BACK_UNANSWERED)};
    const ReadBack& check = v.check;
    if (check.differing.empty()) {
        std::string count = values_count_text(check.values_sent);
        // Reached only when no value differs, so even a stopped or failed write is told as held by
        // the relay.
        int outcome = v.written ? msg::VERIFIED : stopped ? msg::STOPPED_BUT_HELD : msg::FAILED_BUT_HELD;
        return {text::program_text(outcome) + count, true};
    }
    std::string line = text::program_text(msg::OTHER_VALUES) + std::to_string(check.differing.size());
    std::string names;
    // The first name opens the bracket that the last return closes: two items give " (A, B)".
    for (size_t i : check.differing) names += (names.empty() ? " (" : ", ") + item_label_text(group.items[i]);
    std::vector<std::string> lines = read_back_lines(group, check, v.before, v.values_sent, v.held);
    show_line_list(line, text::program_text(msg::READ_BACK_HEADING), lines, {});
    return {line + names + ")", true};
}
