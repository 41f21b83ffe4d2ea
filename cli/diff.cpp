// diff: two settings files, or a settings file against the relay, item by item.
#include <cstdio>
#include <cstring>
#include <set>

#include "cli/commands.h"
#include "message_names.h"
#include "settings/relay_copies.h"
#include "settings/settings_files.h"
#include "settings/write_check.h"

namespace cli {

namespace {

// The index counts from 0 and is the one used on g->items, so P.3 is the fourth item of group P.
std::string item_name(const GroupRecord& g, size_t i) { return std::string(1, g.code) + "." + std::to_string(i); }

}  // namespace

// Walks the groups of `a` in their order and looks each one up in `b`, so the result keeps the
// order of `a`. Values are compared in the raw blocks; texts are made just for the items that
// differ. Names in `ignore` that match no item have no effect here, which is why run_diff calls
// check_item_names first.
std::vector<ItemDifference> item_differences(const SettingsDocument& a, const SettingsDocument& b,
                                             const std::set<std::string>& ignore) {
    std::vector<ItemDifference> out;
    for (GroupRecord* g : a.groups) {
        std::span<const uint8_t> old_block = a.block(*g), new_block = b.block(*g);
        // An empty block means `b` does not hold the group. It is passed over, not counted as a
        // difference; run_diff names such groups through tell_not_compared.
        if (new_block.empty()) continue;
        for (size_t i = 0; i < g->item_count; ++i) {
            if (!item_shown(*g, i)) continue;
            std::string name = item_name(*g, i);
            if (ignore.count(name) || !item_values_differ(*g, g->items[i], old_block, new_block)) continue;
            ItemText was = document_item(a, *g, i).text, now = document_item(b, *g, i).text;
            // Filled by position: the old text before the new one, then the old value before the
            // new one. Label and unit come from side `a`.
            out.push_back({name, was.label, was.unit, was.text, now.text, item_value(*g, i, old_block),
                           item_value(*g, i, new_block)});
        }
    }
    return out;
}

std::string difference_line(const ItemDifference& d) {
    std::string unit = d.unit.empty() ? "" : " (" + d.unit + ")";
    return d.item + " " + d.label + unit + ": " + d.was + " -> " + d.now;
}

// `old` names the keys of the earlier side: "baseline" gives "baseline" and "baseline_text".
// Whoever reads the object back must use the same word, as tell_check does through difference_of.
nlohmann::ordered_json difference_json(const ItemDifference& d, const std::string& old) {
    return {{"item", d.item},     {"label", d.label},     {"unit", d.unit},   {old, d.was_value},
            {"now", d.now_value}, {old + "_text", d.was}, {"now_text", d.now}};
}

// Collects the names of the shown items, both as a set to test against and as a list for the error
// text. The first unknown name ends the command, so a mistyped --ignore cannot pass unnoticed.
void check_item_names(const SettingsDocument& doc, const std::vector<std::string>& names) {
    std::set<std::string> known;
    std::string list;
    for (GroupRecord* g : doc.groups)
        for (size_t i = 0; i < g->item_count; ++i)
            if (item_shown(*g, i)) {
                known.insert(item_name(*g, i));
                list += (list.empty() ? "" : " ") + item_name(*g, i);
            }
    for (const std::string& n : names)
        if (!known.count(n))
            throw Failure{EXIT_USAGE, "--ignore " + shown(n) + ": " + message(msg::CLI_NO_SUCH_IGNORED_ITEM) + "; " +
                                          message(msg::CLI_KNOWN_ITEMS) + ": " + list};
}

namespace {

// The second side of a comparison: the second file, or the relay.
SettingsDocument other_side(Environment& env, const CommonOptions& common, const DiffOptions& o,
                            const SettingsDocument& a) {
    if (o.files.size() == 2) {
        SettingsDocument b = load_settings(env, user_path(env, o.files[1]), o.files[1]);
        // item_differences looks up the groups of `a` in `b`, so two files must agree on the model
        // before any block is compared.
        require_same_model(a.model, b.model);
        return b;
    }
    // The default of --relay is -1, so a negative number here means that no second side was given.
    // The test comes before the session is opened.
    if (common.relay < 0) throw Failure{EXIT_USAGE, "diff: two settings files, or one and --relay N"};
    RelaySession session;
    open_session(session, env, common);
    return settings_to_compare(session, a);
}

// A file of some groups is compared for the groups both hold; the groups of `one` that `other`
// does not hold are named on `said`.
void tell_not_compared(FILE* said, const SettingsDocument& one, const SettingsDocument& other) {
    // Works in one direction only; run_diff calls it twice with the sides swapped to name the
    // groups missing from either. Nothing is printed when `other` holds them all.
    std::vector<GroupRecord*> out;
    for (GroupRecord* g : one.groups)
        if (other.block(*g).empty()) out.push_back(g);
    if (!out.empty())
        std::fprintf(said, "%s %s: %s\n", message(msg::CLI_NOT_COMPARED).c_str(), shown(other.source).c_str(),
                     group_titles(out).c_str());
}

// The comparison as one JSON object.
std::string differences_json(const SettingsDocument& a, const SettingsDocument& b, bool two_files,
                             const std::vector<ItemDifference>& differences) {
    // Both kinds of comparison give the same keys. With two files "b" is the second source and
    // "relay" is null; otherwise "b" is the word relay and "relay" holds its number.
    nlohmann::ordered_json out = {
        {"model", a.model},
        {"a", a.source},
        {"b", two_files ? nlohmann::ordered_json(b.source) : nlohmann::ordered_json("relay")},
        {"relay", two_files ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(b.relay)},
        {"equal", differences.empty()},
        {"count", differences.size()},
        {"differences", nlohmann::ordered_json::array()}};
    for (const ItemDifference& d : differences) out["differences"].push_back(difference_json(d));
    return out.dump(2) + "\n";
}

// The comparison as text: equal, or the count of differences and a line each.
std::string differences_text(const std::vector<ItemDifference>& differences) {
    if (differences.empty()) return message(msg::CLI_EQUAL) + "\n";
    std::string out = message(msg::CLI_DIFFERENT) + ": " + std::to_string(differences.size()) + "\n";
    for (const ItemDifference& d : differences) out += shown(difference_line(d)) + "\n";
    return out;
}

}  // namespace

int run_diff(Environment& env, const CommonOptions& common, const DiffOptions& o) {
    SettingsDocument a = load_settings(env, user_path(env, o.files[0]), o.files[0]);
    // Done before the second side is fetched, so a wrong --ignore ends the command before a relay
    // is contacted.
    check_item_names(a, o.ignore);
    SettingsDocument b = other_side(env, common, o, a);
    std::vector<ItemDifference> differences = item_differences(a, b, {o.ignore.begin(), o.ignore.end()});
    // With --format json what is not compared goes to the error output, beside the one object.
    bool json = o.format == "json";
    tell_not_compared(json ? stderr : stdout, a, b);
    tell_not_compared(json ? stderr : stdout, b, a);
    if (json)
        put_standard_output(differences_json(a, b, o.files.size() == 2, differences));
    else
        std::printf("%s", differences_text(differences).c_str());
    // The status rests on the compared items alone: a group held by one side is named in the
    // output but does not make the result different.
    return differences.empty() ? EXIT_DONE : EXIT_DIFFERENT;
}

// The parser writes into `options` after this function has returned. The shared pointer captured
// by the callback keeps it alive until the command runs; `common` is captured by reference and
// must outlive the callback.
void add_diff(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<DiffOptions>();
    CLI::App* sub =
        app.add_subcommand("diff", "compare two settings files, or a settings file with the relay (--relay N)");
    // At least one file is required, so run_diff may read files[0] untested; a second one decides
    // the branch in other_side.
    sub->add_option("files", options->files, "one or two settings files (.AJS)")->required()->expected(1, 2);
    sub->add_option("--ignore", options->ignore, "an item to leave out, as GROUP.INDEX (P.3); may be given again");
    sub->add_option("--format", options->format, "text or json")->check(formats({"text", "json"}));
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_diff(env, common, *options); });
}

}  // namespace cli
