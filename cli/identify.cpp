// identify: the relay's identification text, the model it matches and what that model offers.
#include <cstring>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/relay_session.h"
#include "message_names.h"

namespace cli {

namespace {

// The titles of what the model offers of a menu kind, with their codes.
std::vector<std::string> titles(const MenuSelection& selection, char kind) {
    // An entry reads like "Title (G)", with the group's code in brackets.
    std::vector<std::string> out;
    for (GroupRecord* g : offered_groups(selection, kind))
        out.push_back(device_message(g->title) + " (" + std::string(1, g->code) + ")");
    // Records come from two places: the groups offered under 'I' above, then the selection's own
    // entries of kind 'I' or 'i'. An entry whose information record is not found is left out.
    if (kind == 'I')
        for (const SelectionEntry& e : selection.entries)
            if ((e.menu_kind == 'I' || e.menu_kind == 'i'))
                if (InfoRecord* r = find_info_record(e.group_code, e.variant))
                    out.push_back(device_message(r->title) + " (" + std::string(1, r->code) + ")");
    return out;
}

// The model's groups with their codes, titles and kinds, as JSON lists them.
nlohmann::ordered_json groups_json(const MenuSelection& selection) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (auto [kind, name] : {std::pair{'A', "settings"}, {'D', "measurements"}})
        for (GroupRecord* g : offered_groups(selection, kind))
            out.push_back({{"code", std::string(1, g->code)}, {"title", device_message(g->title)}, {"kind", name}});
    for (const SelectionEntry& e : selection.entries)
        if (e.menu_kind == 'I' || e.menu_kind == 'i')
            if (InfoRecord* r = find_info_record(e.group_code, e.variant))
                out.push_back(
                    {{"code", std::string(1, r->code)}, {"title", device_message(r->title)}, {"kind", "records"}});
    return out;
}

// The model's entry as the database holds it ("KVX1*0*A"): the list the relay is matched
// against has the lookup mask's '*' in place of some of its characters.
std::string database_entry(Environment& env, int position) {
    ModelList entries;
    if (read_model_list(env.database, MODEL_DATABASE, false, entries) == SelectionFailure::none &&
        size_t(position) <= entries.names.size())
        return entries.names[size_t(position) - 1].name;
    return env.models.names[size_t(position) - 1].name;
}

// {"A", "B"} gives "A, B"; an empty list gives "-", so a label in the text output is still
// followed by something.
std::string joined(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
    return s.empty() ? "-" : s;
}

// What identify says as JSON: the relay, its identification (`identification`, as shown) and
// models, and what the model offers.
nlohmann::ordered_json identification_json(const RelaySession& session, const std::string& identification,
                                           const std::string& database_name) {
    const MenuSelection& sel = session.selection;
    return {{"relay", session.relay_number}, {"identification", identification},
            {"model", shown(session.model)}, {"database_model", shown(database_name)},
            {"settings", titles(sel, 'A')},  {"measurements", titles(sel, 'D')},
            {"records", titles(sel, 'I')},   {"groups", groups_json(sel)}};
}

// The same as lines of text, one a heading.
std::string identification_text(const RelaySession& session, const std::string& identification,
                                const std::string& database_name) {
    const MenuSelection& sel = session.selection;
    std::string out;
    for (auto [heading, value] : {std::pair{msg::CLI_IDENTIFICATION, identification},
                                  {msg::CLI_MODEL, shown(session.model)},
                                  {msg::CLI_DATABASE_MODEL, shown(database_name)},
                                  {msg::CLI_SETTINGS, joined(titles(sel, 'A'))},
                                  {msg::CLI_MEASUREMENTS, joined(titles(sel, 'D'))},
                                  {msg::CLI_RECORDS, joined(titles(sel, 'I'))}})
        out += message(heading) + ": " + value + "\n";
    return out;
}

}  // namespace

int run_identify(Environment& env, const CommonOptions& common, const IdentifyOptions& o) {
    RelaySession session;
    open_session(session, env, common);
    // The identification as the relay gives it, every character of it.
    std::string identification = shown(std::string(session.identification, strnlen(session.identification, 24)));
    std::string database_name = database_entry(env, session.model_position);
    if (o.format == "json")
        std::printf("%s\n", identification_json(session, identification, database_name).dump(2).c_str());
    else
        std::printf("%s", identification_text(session, identification, database_name).c_str());
    return EXIT_DONE;
}

void add_identify(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<IdentifyOptions>();
    CLI::App* sub =
        app.add_subcommand("identify", "the relay's identification, the model it matches and what it offers");
    sub->add_option("--format", options->format, "text or json")->check(formats({"text", "json"}));
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_identify(env, common, *options); });
}

}  // namespace cli
