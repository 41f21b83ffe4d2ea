// records: the relay's information records of a kind, read as the information display reads
// them, or cleared.
#include <cstdio>

#include "cli/commands.h"
#include "protocol/operations.h"
#include "records/record_text.h"

namespace cli {

namespace {

constexpr int MSG_NO_RECORDS_OFFERED = 948;
constexpr int MSG_NO_SUCH_KIND = 949;
constexpr int MSG_CLEARED = 950;
constexpr int MSG_NONE_STORED = 561;

struct Records {
    // Empty means that no kind was asked for; the first one the model offers is then taken.
    std::string kind;
    std::string format = "text";
    bool clear = false;
};

}  // namespace

void add_records(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<Records>();
    CLI::App* sub = app.add_subcommand("records", "the relay's information records of a kind, or --clear them");
    sub->add_option("--kind", options->kind, "the record kind's code (default the model's first)");
    sub->add_option("--format", options->format, "text, json or csv")->check(formats({"text", "json", "csv"}));
    sub->add_flag("--clear", options->clear, "clear the relay's records of the kind");
    sub->callback([&common, &run, options] {
        run = [&common, options](Environment& env) {
            RelaySession session;
            open_session(session, env, common);
            // Kinds in selection order, under either case of the menu letter. An entry without a
            // record in the catalogue is passed over, so the list can be empty even when the
            // selection has such entries.
            std::vector<InfoRecord*> kinds;
            for (const SelectionEntry& e : session.selection.entries)
                if (e.menu_kind == 'I' || e.menu_kind == 'i')
                    if (InfoRecord* r = find_info_record(e.group_code, e.variant)) kinds.push_back(r);
            if (kinds.empty()) throw Failure{EXIT_REFUSED, shown(session.model) + ": " + message(MSG_NO_RECORDS_OFFERED)};
            InfoRecord* kind = kinds[0];
            if (!options->kind.empty()) {
                // Set to null so that a code matching nothing is told apart from the default.
                // Codes are one character long, so "AB" is refused even if kind A is offered.
                kind = nullptr;
                for (InfoRecord* r : kinds)
                    if (options->kind.size() == 1 && r->code == options->kind[0]) kind = r;
                if (!kind) throw Failure{EXIT_USAGE, "--kind " + shown(options->kind) + ": " + message(MSG_NO_SUCH_KIND)};
            }
            uint16_t count = 0;
            // The same exchange does both jobs: 'R' clears and 'L' reads. The count starts at 0
            // and is filled in by the exchange for records_to_text.
            uint16_t result = exchange_information(session.line, *kind, options->clear ? 'R' : 'L', &count);
            if (result != RESULT_OK)
                throw Failure{result_status(result), device_message(kind->title) + ": " + result_text(result)};
            // Clearing ends here with one line of confirmation, whatever --format says; the
            // records are not read first.
            if (options->clear) {
                std::printf("%s: %s\n", device_message(kind->title).c_str(), message(MSG_CLEARED).c_str());
                return EXIT_DONE;
            }
            RecordLines lines;
            // Only the text format uses the screen layout. JSON and CSV both start from the file
            // layout.
            records_to_text(*kind, count, options->format == "text" ? RECORD_TEXT_SCREEN : RECORD_TEXT_FILE, lines);
            if (options->format == "json") {
                nlohmann::ordered_json out = {{"model", shown(session.model)}, {"relay", session.relay_number},
                                      {"kind", std::string(1, kind->code)}, {"title", device_message(kind->title)},
                                      {"read_at", utc_now()}, {"records", nlohmann::ordered_json::array()}};
                // Each line becomes one string of the array, converted first because dump() throws
                // on a string that is not valid UTF-8.
                for (const std::string& l : lines.lines) out["records"].push_back(cp437_text(l));
                std::printf("%s\n", out.dump(2).c_str());
                return EXIT_DONE;
            }
            // With no records, text prints a message, while CSV prints nothing and JSON has an
            // empty array, so a program reading them meets no stray sentence.
            if (lines.lines.empty() && options->format == "text") std::printf("%s\n", message(MSG_NONE_STORED).c_str());
            for (std::string l : lines.lines) {
                // The loop works on a copy of the line because it is shortened here. Just one
                // trailing comma goes: "1,2,," becomes "1,2,", which keeps an empty last field.
                if (options->format == "csv" && !l.empty() && l.back() == ',') l.pop_back();
                std::printf("%s%s", shown(cp437_text(l)).c_str(), options->format == "csv" ? "\r\n" : "\n");
            }
            return EXIT_DONE;
        };
    });
}

}  // namespace cli
