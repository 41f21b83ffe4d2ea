// show: a settings file's values, or the relay's, with their labels, units and texts.
#include "cli/commands.h"
#include "cli/relay_session.h"
#include "cli/settings_document.h"
#include "message_names.h"

namespace cli {

namespace {

// The groups of `doc` named by their codes (all it holds when none are).
SettingsDocument groups_of(const SettingsDocument& doc, const std::vector<std::string>& codes) {
    if (codes.empty()) return doc;
    SettingsDocument part = doc;
    part.groups.clear();
    part.blocks.clear();
    for (GroupRecord* g : chosen_groups(doc.groups, codes)) {
        part.groups.push_back(g);
        part.blocks.emplace_back(doc.block(*g).begin(), doc.block(*g).end());
    }
    return part;
}

// The relay's groups named by their codes, settings or measurements (its settings when none are).
SettingsDocument relay_groups(Environment& env, const CommonOptions& common, const std::vector<std::string>& codes) {
    if (common.relay < 0) throw Failure{EXIT_USAGE, "show: a settings file or --relay N"};
    RelaySession session;
    open_session(session, env, common);
    std::vector<GroupRecord*> offered = offered_groups(session.selection, 'A');
    for (GroupRecord* g : offered_groups(session.selection, 'D')) offered.push_back(g);
    std::vector<GroupRecord*> groups =
        codes.empty() ? offered_groups(session.selection, 'A') : chosen_groups(offered, codes);
    return read_groups_from_relay(session, groups);
}

}  // namespace

// Any format other than "json" or "csv" falls through to text, so a misspelt name is not reported
// here. dump leaves no final newline, hence the one added for JSON.
std::string formatted(const SettingsDocument& doc, const std::string& format) {
    if (format == "json") return settings_json(doc).dump(2) + "\n";
    if (format == "csv") return settings_csv(doc);
    return settings_text(doc);
}

int run_show(Environment& env, const CommonOptions& common, const ShowOptions& o) {
    SettingsDocument doc = o.file.empty() ? relay_groups(env, common, o.groups)
                                          : groups_of(load_settings(env, user_path(env, o.file), o.file), o.groups);
    put_output(env, o.out, formatted(doc, o.format));
    // Values the relay's reply left out are shown as unknown, and named.
    if (!doc.unknown.empty()) throw incomplete_read(doc, message(msg::CLI_SHOWN_UNKNOWN));
    return EXIT_DONE;
}

void add_show(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<ShowOptions>();
    CLI::App* sub =
        app.add_subcommand("show", "the values of a settings file, or of the relay (--relay N), as text, JSON or CSV");
    sub->add_option("file", options->file, "the settings file (.AJS); without it, the relay");
    sub->add_option("--group", options->groups, "a group code; may be given again (from the relay also D or R)");
    sub->add_option("--format", options->format, "text, json or csv")->check(formats({"text", "json", "csv"}));
    sub->add_option("--out", options->out, "write to this file instead of standard output");
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_show(env, common, *options); });
}

}  // namespace cli
