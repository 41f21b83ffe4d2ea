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

struct Diff {
    std::vector<std::string> files;
    std::vector<std::string> ignore;
    std::string format = "text";
};

std::string item_name(const GroupRecord& g, size_t i) { return std::string(1, g.code) + "." + std::to_string(i); }

}  // namespace

std::vector<ItemDifference> item_differences(const SettingsDocument& a, const SettingsDocument& b,
                                            const std::set<std::string>& ignore) {
    std::vector<ItemDifference> out;
    for (GroupRecord* g : a.groups) {
        std::span<const uint8_t> old_block = a.block(*g), new_block = b.block(*g);
        if (new_block.empty()) continue;
        for (size_t i = 0; i < g->item_count; ++i) {
            if (!item_shown(*g, i)) continue;
            std::string name = item_name(*g, i);
            if (ignore.count(name) || !item_values_differ(*g, g->items[i], old_block, new_block)) continue;
            ItemText was = document_item(a, *g, i).text, now = document_item(b, *g, i).text;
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

nlohmann::ordered_json difference_json(const ItemDifference& d, const std::string& old) {
    return {{"item", d.item}, {"label", d.label},   {"unit", d.unit},
            {old, d.was_value}, {"now", d.now_value}, {old + "_text", d.was}, {"now_text", d.now}};
}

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

void add_diff(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<Diff>();
    CLI::App* sub = app.add_subcommand("diff", "compare two settings files, or a settings file with the relay (--relay N)");
    sub->add_option("files", options->files, "one or two settings files (.AJS)")->required()->expected(1, 2);
    sub->add_option("--ignore", options->ignore, "an item to leave out, as GROUP.INDEX (P.3); may be given again");
    sub->add_option("--format", options->format, "text or json")->check(formats({"text", "json"}));
    sub->callback([&common, &run, options] {
        run = [&common, options](Environment& env) {
            std::set<std::string> ignore(options->ignore.begin(), options->ignore.end());
            SettingsDocument a = load_settings(env, user_path(env, options->files[0]), options->files[0]);
            check_item_names(a, options->ignore);
            SettingsDocument b;
            if (options->files.size() == 2) {
                b = load_settings(env, user_path(env, options->files[1]), options->files[1]);
                if (!same_model(a.model, b.model))
                    throw Failure{EXIT_REFUSED,
                                  shown(a.model) + " / " + shown(b.model) + ": " + message(msg::INVALID_FILE)};
            } else {
                if (common.relay < 0) throw Failure{EXIT_USAGE, "diff: two settings files, or one and --relay N"};
                RelaySession session;
                open_session(session, env, common);
                if (!same_model(a.model, session.model))
                    throw Failure{EXIT_REFUSED,
                                  shown(a.model) + " / " + shown(session.model) + ": " + message(msg::INVALID_FILE)};
                // The groups the file holds, and only those.
                std::vector<std::string> codes;
                for (GroupRecord* g : a.groups) codes.push_back(std::string(1, g->code));
                b = read_settings_from_relay(session, codes);
                if (!b.unknown.empty()) throw incomplete_read(b, message(msg::CLI_NOTHING_COMPARED));
            }
            std::vector<ItemDifference> differences = item_differences(a, b, ignore);
            // A file of some groups is compared for the groups both hold; the others are named.
            // (With --format json on the error output, beside the one object.)
            FILE* said = options->format == "json" ? stderr : stdout;
            auto not_compared = [said](const SettingsDocument& one, const SettingsDocument& other) {
                std::vector<GroupRecord*> out;
                for (GroupRecord* g : one.groups)
                    if (other.block(*g).empty()) out.push_back(g);
                if (!out.empty())
                    std::fprintf(said, "%s %s: %s\n", message(msg::CLI_NOT_COMPARED).c_str(),
                                 shown(other.source).c_str(), group_titles(out).c_str());
            };
            not_compared(a, b);
            not_compared(b, a);
            if (options->format == "json") {
                nlohmann::ordered_json out = {{"model", a.model},
                                              {"a", a.source},
                                              {"b", options->files.size() == 2 ? nlohmann::ordered_json(b.source)
                                                                               : nlohmann::ordered_json("relay")},
                                              {"relay", options->files.size() == 2 ? nlohmann::ordered_json(nullptr)
                                                                                   : nlohmann::ordered_json(b.relay)},
                                              {"equal", differences.empty()},
                                              {"count", differences.size()},
                                              {"differences", nlohmann::ordered_json::array()}};
                for (const ItemDifference& d : differences) out["differences"].push_back(difference_json(d));
                put_standard_output(out.dump(2) + "\n");
                return differences.empty() ? EXIT_DONE : EXIT_DIFFERENT;
            }
            std::vector<std::string> lines;
            for (const ItemDifference& d : differences) lines.push_back(difference_line(d));
            if (lines.empty()) {
                std::printf("%s\n", message(msg::CLI_EQUAL).c_str());
                return EXIT_DONE;
            }
            std::printf("%s: %zu\n", message(msg::CLI_DIFFERENT).c_str(), lines.size());
            for (const std::string& l : lines) std::printf("%s\n", shown(l).c_str());
            return EXIT_DIFFERENT;
        };
    });
}

}  // namespace cli
