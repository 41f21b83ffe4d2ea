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

// The record kind asked for among those the relay's model offers: the model's first when none is.
InfoRecord& chosen_kind(const RelaySession& session, const std::string& code) {
    std::vector<InfoRecord*> kinds;
    for (const SelectionEntry& e : session.selection.entries)
        if (e.menu_kind == 'I' || e.menu_kind == 'i')
            if (InfoRecord* r = find_info_record(e.group_code, e.variant)) kinds.push_back(r);
    if (kinds.empty()) throw Failure{EXIT_REFUSED, shown(session.model) + ": " + message(msg::CLI_NO_RECORDS_OFFERED)};
    if (code.empty()) return *kinds[0];
    InfoRecord* chosen = nullptr;
    for (InfoRecord* r : kinds)
        if (code.size() == 1 && r->code == code[0]) chosen = r;
    if (!chosen) throw Failure{EXIT_USAGE, "--kind " + shown(code) + ": " + message(msg::CLI_NO_SUCH_KIND)};
    return *chosen;
}

// The records as one JSON object, each as the file of records gives it.
std::string records_json(const RelaySession& session, const InfoRecord& kind, uint16_t count) {
    RecordLines lines;
    records_to_text(kind, count, RECORD_TEXT_FILE, lines);
    nlohmann::ordered_json out = {{"model", shown(session.model)},
                                  {"relay", session.relay_number},
                                  {"kind", std::string(1, kind.code)},
                                  {"title", device_message(kind.title)},
                                  {"read_at", utc_now()},
                                  {"records", nlohmann::ordered_json::array()}};
    for (const std::string& l : lines.lines) out["records"].push_back(cp437_text(l));
    return out.dump(2) + "\n";
}

// The records as text, each as the record list shows it.
std::string records_text(const InfoRecord& kind, uint16_t count) {
    RecordLines lines;
    records_to_text(kind, count, RECORD_TEXT_SCREEN, lines);
    if (lines.lines.empty()) return message(msg::NO_RECORDS_OF_KIND) + "\n";
    std::string out;
    for (const std::string& l : lines.lines) out += shown(cp437_text(l)) + "\n";
    return out;
}

}  // namespace

int run_records(Environment& env, const CommonOptions& common, const RecordsOptions& o) {
    RelaySession session;
    open_session(session, env, common);
    InfoRecord& kind = chosen_kind(session, o.kind);
    uint16_t count = 0;
    uint16_t result = exchange_information(session.line, kind, o.clear ? 'R' : 'L', &count);
    if (result != RESULT_OK)
        throw Failure{result_status(result), device_message(kind.title) + ": " + result_text(result)};
    if (o.clear)
        std::printf("%s: %s\n", device_message(kind.title).c_str(), message(msg::CLI_CLEARED).c_str());
    else if (o.format == "csv")
        put_standard_output(records_csv(kind, count));
    else if (o.format == "json")
        std::printf("%s", records_json(session, kind, count).c_str());
    else
        std::printf("%s", records_text(kind, count).c_str());
    return EXIT_DONE;
}

void add_records(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<RecordsOptions>();
    CLI::App* sub = app.add_subcommand("records", "the relay's information records of a kind, or --clear them");
    sub->add_option("--kind", options->kind, "the record kind's code (default the model's first)");
    sub->add_option("--format", options->format, "text, json or csv")->check(formats({"text", "json", "csv"}));
    sub->add_flag("--clear", options->clear, "clear the relay's records of the kind");
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_records(env, common, *options); });
}

}  // namespace cli
