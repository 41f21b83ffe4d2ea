/*
 * Carries the records held in memory to a file and back, with the user choosing the file. Both
 * directions share two things: the name field in RecordFiles, which a save or a load fills and the
 * next save proposes, and the context's result line, cleared at the start and then set as the work
 * gets further. A save builds its bytes first, asks for the name and then writes; a load asks
 * first, then reads and checks. Only a load that succeeds changes which relay is addressed.
 */
#include "records/screens/record_file_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "message_names.h"
#include "os/data_file.h"
#include "os/paths.h"
#include "os/save_file.h"
#include "protocol/relay_number.h"
#include "screen/conventions.h"
#include "screen/file_messages.h"
#include "screen/relay_screens.h"
#include "settings/screens/settings_file_dialogs.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

namespace {

// Whether the file at `path` holds more than a record file's header.
bool holds_records(const std::string& path) {
    // One byte past the header settles the question, so a large file is not read whole. A file
    // that cannot be read counts as holding no records: no question is asked, and the save itself
    // meets the trouble.
    os::FileBytes file = os::read_data_file_start(path, RECORD_HEADER_SIZE + 1);
    return file.ok() && file.bytes.size() > RECORD_HEADER_SIZE;
}

std::string current_name(const RecordFiles& files) {
    // The bound keeps the read inside the field even when no terminating zero is there.
    return std::string(files.record_file_name, strnlen(files.record_file_name, RECORD_FILE_NAME_BYTES - 1));
}

}  // namespace

namespace {

// Only a count of 1 takes the text `one`; 0 takes `many`, as 3 does.
std::string records_line(int lead, uint16_t n, int one, int many, const std::string& file) {
    return text::program_text(lead) + std::to_string(n) + text::program_text(n == 1 ? one : many) +
           text::screen_text(file);
}

}  // namespace

int save_records(RecordFileContext& context, const InfoRecord& kind, uint16_t n) {
    context.result_line.clear();
    if (!context.files) return 0;
    RecordFiles& files = *context.files;
    std::string directory = record_directory(kind.record_kind);
    std::vector<uint8_t> bytes;
    try {
        // Built before the name is asked, so a shortage of memory shows while the name field and
        // the disk are still untouched. Without a relay the number 0 goes in.
        bytes = record_file_bytes(files, kind, n, context.relay ? context.relay->relay_number : 0, context.model);
    } catch (const std::bad_alloc&) {
        show_error(text::program_text(msg::NO_MEMORY));
        return 0;
    }
    // The dialog works on a copy: giving up leaves the last name standing and the result line
    // empty.
    FileName name = {};
    std::memcpy(name, files.record_file_name, strnlen(files.record_file_name, FILE_NAME_BYTES - 1));
    if (!ask_file_name(record_extension(kind.record_kind), name, msg::RECORD_FILE_LABEL)) return 1;
    // The copy below brings no terminating zero. Without this clearing, AB over OLDFILE would read
    // ABDFILE.
    std::memset(files.record_file_name, 0, RECORD_FILE_NAME_BYTES);
    std::memcpy(files.record_file_name, name, strnlen(name, FILE_NAME_BYTES - 1));
    std::string file = current_name(files);
    // Set ahead of the checks, so that each refusal or failure below can simply return; only a
    // finished write replaces it.
    context.result_line = text::program_text(msg::NOTHING_SAVED);
    // A kind without a directory of its own has nowhere to keep its files.
    if (directory.empty() || !os::is_safe_file_name(file)) {
        show_error(text::program_text(msg::FILE_INCOMPLETE));
        return 0;
    }
    const std::string path = text::file_system_name(directory + "\\" + file);
    // No records over a file that holds some would lose them: the user says first.
    if (n == 0 && holds_records(path) &&
        !ask_yes_no(text::program_text(msg::RECORD_FILE_LABEL),
                    text::program_text(msg::FILE_HOLDS_RECORDS) + text::screen_text(file), {},
                    text::program_text(msg::SAVE_NONE_OVER_THEM)))
        return 1;
    os::SaveOutcome saved = os::save_file(path, bytes.data(), bytes.size());
    if (!saved.ok()) {
        show_save_failure(saved);
        return 0;
    }
    context.result_line = records_line(msg::SAVED, n, msg::RECORD_TO, msg::RECORDS_TO, file);
    return 1;
}

static std::optional<uint16_t> load_record_file(RecordFileContext& context, InfoRecord& kind);

std::optional<uint16_t> load_records(RecordFileContext& context, InfoRecord& kind) {
    context.result_line.clear();
    // The result line doubles as the inner function's report: still empty, no file was chosen and
    // nothing is said; holding a name, the load failed after the choice and the name gets its lead
    // text in front. A count of 0 is a success here, since the test is on the optional and not on
    // the number.
    std::optional<uint16_t> count = load_record_file(context, kind);
    if (count)
        context.result_line =
            records_line(msg::LOADED, *count, msg::RECORD_FROM, msg::RECORDS_FROM, current_name(*context.files));
    else if (!context.result_line.empty())
        context.result_line = text::program_text(msg::NOTHING_LOADED) + context.result_line;
    return count;
}

// The load itself; the name of the file chosen is left in the result line.
static std::optional<uint16_t> load_record_file(RecordFileContext& context, InfoRecord& kind) {
    if (!context.files) return std::nullopt;
    RecordFiles& files = *context.files;
    std::string directory = record_directory(kind.record_kind);
    if (directory.empty()) return std::nullopt;
    const char* ext = record_extension(kind.record_kind);
    std::optional<std::string> chosen = choose_file(directory + "\\*" + ext, RECORD_LIST_ROW, RECORD_LIST_COLUMN);
    if (!chosen) return std::nullopt;
    // The chosen name takes the field before the file is opened, so it stays there when the
    // opening fails and the next save proposes it.
    std::memset(files.record_file_name, 0, RECORD_FILE_NAME_BYTES);
    std::memcpy(files.record_file_name, chosen->data(), std::min(chosen->size(), RECORD_FILE_NAME_BYTES - 1));
    // From here a failure is said on the result line too, with the file's name.
    context.result_line = text::screen_text(current_name(files));
    // Room for max_records lines however long they are; a sound line is far shorter.
    size_t bound = RECORD_HEADER_READ + size_t(kind.max_records) * 4096;
    // With max_records at 100, for example, this reads at most 409600 bytes beyond
    // RECORD_HEADER_READ, whatever the size of the file.
    os::FileBytes file =
        os::read_data_file_start(text::file_system_name(directory + "\\" + current_name(files)), bound);
    if (!file.ok()) {
        show_error(text::program_text(msg::FILE_INCOMPLETE));
        return std::nullopt;
    }
    // Zeroed and filled to one byte short, so the copy stays terminated; a null model leaves it
    // blank.
    ModelNameCopy model = {};
    if (context.model) std::memcpy(model, context.model, strnlen(context.model, MODEL_NAME_SIZE - 1));
    ModelNameCopy file_model = {};
    uint16_t relay = 0, count = 0;
    switch (read_record_file(files, file.bytes, kind, model, file_model, relay, count)) {
    case RecordLoad::short_file: show_error(text::program_text(msg::INVALID_FILE)); return std::nullopt;
    case RecordLoad::wrong_model: {
        char message[160];
        std::snprintf(message, sizeof message, "%s  %s", text::screen_text(file_model).c_str(),
                      text::program_text(msg::INVALID_FILE));
        show_error(message);
        return std::nullopt;
    }
    // Returns ahead of the assignment below, so the relay addressed until now stays.
    case RecordLoad::unreachable: show_unreachable_relay(std::to_string(relay)); return std::nullopt;
    case RecordLoad::loaded: break;
    }
    // From now on the run addresses the relay the file was written for.
    if (context.relay) context.relay->relay_number = relay;
    return count;
}
