// records: the relay's information records of a kind, read as the information display reads
// them, or cleared.
#include <cstdio>

#include "cli/commands.h"
#include "cli/csv.h"
#include "message_names.h"
#include "protocol/operations.h"
#include "records/record_text.h"

namespace cli {

namespace {

struct Records {
    std::string kind;
    std::string format = "text";
    bool clear = false;
};

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The records as CSV: a heading of the items' labels, one row a record, one field an item as the
// record list shows it (its lines cut at the items' columns).
std::string records_csv(const InfoRecord& kind, uint16_t count) {
    RecordLines lines;
    records_to_text(kind, count, RECORD_TEXT_SCREEN, lines);
    std::vector<std::pair<size_t, int>> columns;  // item, column
    for (size_t d = 0; d < lines.columns.size(); ++d)
        if (lines.columns[d] != NO_COLUMN) columns.push_back({d, lines.columns[d]});
    std::vector<std::string> head;
    for (auto [d, column] : columns) head.push_back(shown(device_message(kind.items[d].label)));
    std::string out = csv_line(head);
    for (const std::string& l : lines.lines) {
        std::vector<std::string> fields;
        for (size_t c = 0; c < columns.size(); ++c) {
            size_t from = std::min(size_t(columns[c].second), l.size());
            size_t to = c + 1 < columns.size() ? std::min(size_t(columns[c + 1].second), l.size()) : l.size();
            fields.push_back(shown(cp437_text(trimmed(l.substr(from, to > from ? to - from : 0)))));
        }
        out += csv_line(fields);
    }
    return out;
}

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
            std::vector<InfoRecord*> kinds;
            for (const SelectionEntry& e : session.selection.entries)
                if (e.menu_kind == 'I' || e.menu_kind == 'i')
                    if (InfoRecord* r = find_info_record(e.group_code, e.variant)) kinds.push_back(r);
            if (kinds.empty())
                throw Failure{EXIT_REFUSED, shown(session.model) + ": " + message(msg::CLI_NO_RECORDS_OFFERED)};
            InfoRecord* kind = kinds[0];
            if (!options->kind.empty()) {
                kind = nullptr;
                for (InfoRecord* r : kinds)
                    if (options->kind.size() == 1 && r->code == options->kind[0]) kind = r;
                if (!kind)
                    throw Failure{EXIT_USAGE, "--kind " + shown(options->kind) + ": " + message(msg::CLI_NO_SUCH_KIND)};
            }
            uint16_t count = 0;
            uint16_t result = exchange_information(session.line, *kind, options->clear ? 'R' : 'L', &count);
            if (result != RESULT_OK)
                throw Failure{result_status(result), device_message(kind->title) + ": " + result_text(result)};
            if (options->clear) {
                std::printf("%s: %s\n", device_message(kind->title).c_str(), message(msg::CLI_CLEARED).c_str());
                return EXIT_DONE;
            }
            if (options->format == "csv") {
                put_standard_output(records_csv(*kind, count));
                return EXIT_DONE;
            }
            RecordLines lines;
            records_to_text(*kind, count, options->format == "text" ? RECORD_TEXT_SCREEN : RECORD_TEXT_FILE, lines);
            if (options->format == "json") {
                nlohmann::ordered_json out = {{"model", shown(session.model)}, {"relay", session.relay_number},
                                      {"kind", std::string(1, kind->code)}, {"title", device_message(kind->title)},
                                      {"read_at", utc_now()}, {"records", nlohmann::ordered_json::array()}};
                for (const std::string& l : lines.lines) out["records"].push_back(cp437_text(l));
                std::printf("%s\n", out.dump(2).c_str());
                return EXIT_DONE;
            }
            if (lines.lines.empty() && options->format == "text")
                std::printf("%s\n", message(msg::NO_RECORDS_OF_KIND).c_str());
            for (const std::string& l : lines.lines) std::printf("%s\n", shown(cp437_text(l)).c_str());
            return EXIT_DONE;
        };
    });
}

}  // namespace cli
