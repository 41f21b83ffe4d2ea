// read: the model's settings groups from the relay into a settings file the screens load.
#include "cli/commands.h"
#include "cli/relay_session.h"
#include "cli/settings_document.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "protocol/operations.h"

namespace cli {

// Reads from the first offered group through the last one chosen, not just the chosen ones: with
// G, P and D offered and P asked for, G and P are read. The order of the codes does not matter. No
// codes means every offered group.
SettingsDocument read_settings_from_relay(RelaySession& session, const std::vector<std::string>& codes) {
    std::vector<GroupRecord*> offered = offered_settings_groups(session.selection);
    std::vector<GroupRecord*> chosen = chosen_groups(offered, codes);
    size_t last = 0;
    for (size_t i = 0; i < offered.size(); ++i)
        for (GroupRecord* g : chosen)
            if (g == offered[i]) last = i + 1;
    std::vector<GroupRecord*> groups(offered.begin(), offered.begin() + long(codes.empty() ? offered.size() : last));
    return read_groups_from_relay(session, groups);
}

// A group that comes back incomplete does not stop the reading; its missing items are noted in
// doc.unknown, and the caller decides whether that is acceptable. Any other failure throws, and so
// does an incomplete group after an interrupt, because there the gap comes from the user's stop.
SettingsDocument read_groups_from_relay(RelaySession& session, const std::vector<GroupRecord*>& groups) {
    std::map<const GroupRecord*, std::vector<size_t>> unknown;
    for (GroupRecord* g : groups) {
        std::vector<size_t> left_out;
        uint16_t result = exchange_group(session.line, *g, 'L', &left_out);
        if (result == RESULT_INCOMPLETE && !interrupted())
            unknown[g] = left_out;
        else if (result != RESULT_OK)
            throw exchange_failure(*g, result);
    }
    // Built only after the loop, once the exchanges have filled the group records.
    SettingsDocument doc = document_of(groups);
    doc.unknown = unknown;
    doc.model = session.model;
    doc.relay = session.relay_number;
    doc.source = "relay";
    doc.read_at = utc_now();
    return doc;
}

void require_same_model(const std::string& a, const std::string& b) {
    if (!same_model(a, b)) throw Failure{EXIT_REFUSED, shown(a) + " / " + shown(b) + ": " + message(msg::INVALID_FILE)};
}

// The models are compared before any group is read, so a file for another model is refused without
// reading its settings from the relay. An incomplete read throws too, since missing values would
// show up as differences.
SettingsDocument settings_to_compare(RelaySession& session, const SettingsDocument& file) {
    require_same_model(file.model, session.model);
    // The groups the file holds, and only those.
    std::vector<std::string> codes;
    for (GroupRecord* g : file.groups) codes.push_back(std::string(1, g->code));
    SettingsDocument now = read_settings_from_relay(session, codes);
    if (!now.unknown.empty()) throw incomplete_read(now, message(msg::CLI_NOTHING_COMPARED));
    return now;
}

void refuse_incomplete_read(const SettingsDocument& doc) {
    if (!doc.unknown.empty()) throw incomplete_read(doc, message(msg::CLI_NO_FILE_WRITTEN));
}

int run_read(Environment& env, const CommonOptions& common, const ReadOptions& o) {
    RelaySession session;
    SettingsDocument doc;
    try {
        open_session(session, env, common);
        doc = read_settings_from_relay(session, o.groups);
    } catch (const Failure& f) {
        // Told again with the note that no file was written; other failures pass through
        // unchanged.
        if (f.status == EXIT_INTERRUPTED) throw interruption(message(msg::CLI_NO_FILE_WRITTEN));
        throw;
    }
    // A file that holds values the relay did not send would pass for its settings.
    refuse_incomplete_read(doc);
    // Reached only after a complete read, so a failed or interrupted one leaves an existing file
    // at this path as it was.
    save_settings(doc, user_path(env, o.out), o.out);
    return EXIT_DONE;
}

void add_read(CLI::App& app, CommonOptions& common, Runner& run) {
    // Shared because the callback runs after this function has returned; its copy of the pointer
    // keeps the parsed options alive.
    auto options = std::make_shared<ReadOptions>();
    CLI::App* sub = app.add_subcommand("read", "read the relay's settings groups into a settings file (.AJS)");
    sub->add_option("--group", options->groups, "a group code (G, P...); may be given again; default all");
    sub->add_option("--out", options->out, "the settings file to write")->required();
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_read(env, common, *options); });
}

}  // namespace cli
