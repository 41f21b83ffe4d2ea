// diff: two settings files, or a settings file against the relay, item by item.
#include <cstdio>
#include <cstring>
#include <set>

#include "cli/commands.h"
#include "settings/relay_copies.h"
#include "settings/settings_files.h"
#include "settings/write_check.h"

namespace cli {

namespace {

constexpr int MSG_EQUAL = 941;
constexpr int MSG_DIFFERENT = 942;
constexpr int MSG_NOT_COMPARED = 1191;
constexpr int MSG_NOTHING_COMPARED = 1198;

struct Diff {
    std::vector<std::string> files;
    std::vector<std::string> ignore;
};

}  // namespace

std::vector<ItemDifference> item_differences(const SettingsDocument& a, const SettingsDocument& b,
                                            const std::set<std::string>& ignore) {
    std::vector<ItemDifference> out;
    for (GroupRecord* g : a.groups) {
        std::span<const uint8_t> old_block = a.block(*g), new_block = b.block(*g);
        if (new_block.empty()) continue;
        for (size_t i = 0; i < g->item_count; ++i) {
            if (!item_shown(*g, i)) continue;
            std::string name = std::string(1, g->code) + "." + std::to_string(i);
            if (ignore.count(name) || !item_values_differ(*g, g->items[i], old_block, new_block)) continue;
            ItemText was = document_item(a, *g, i).text, now = document_item(b, *g, i).text;
            out.push_back({name, was.label, was.unit, was.text, now.text});
        }
    }
    return out;
}

std::string difference_line(const ItemDifference& d) {
    std::string unit = d.unit.empty() ? "" : " (" + d.unit + ")";
    return d.item + " " + d.label + unit + ": " + d.was + " -> " + d.now;
}

void add_diff(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<Diff>();
    CLI::App* sub = app.add_subcommand("diff", "compare two settings files, or a settings file with the relay (--relay N)");
    sub->add_option("files", options->files, "one or two settings files (.AJS)")->required()->expected(1, 2);
    sub->add_option("--ignore", options->ignore, "an item to leave out, as GROUP.INDEX (P.3); may be given again");
    sub->callback([&common, &run, options] {
        run = [&common, options](Environment& env) {
            std::set<std::string> ignore(options->ignore.begin(), options->ignore.end());
            SettingsDocument a = load_settings(env, user_path(env, options->files[0]), options->files[0]);
            SettingsDocument b;
            if (options->files.size() == 2) {
                b = load_settings(env, user_path(env, options->files[1]), options->files[1]);
                if (!same_model(a.model, b.model))
                    throw Failure{EXIT_REFUSED, shown(a.model) + " / " + shown(b.model) + ": " + message(2)};
            } else {
                if (common.relay < 0) throw Failure{EXIT_USAGE, "diff: two settings files, or one and --relay N"};
                RelaySession session;
                open_session(session, env, common);
                if (!same_model(a.model, session.model))
                    throw Failure{EXIT_REFUSED, shown(a.model) + " / " + shown(session.model) + ": " + message(2)};
                // The groups the file holds, and only those.
                std::vector<std::string> codes;
                for (GroupRecord* g : a.groups) codes.push_back(std::string(1, g->code));
                b = read_settings_from_relay(session, codes);
                if (!b.unknown.empty()) throw incomplete_read(b, message(MSG_NOTHING_COMPARED));
            }
            // A file of some groups is compared for the groups both hold; the others are named.
            auto not_compared = [](const SettingsDocument& one, const SettingsDocument& other) {
                std::vector<GroupRecord*> out;
                for (GroupRecord* g : one.groups)
                    if (other.block(*g).empty()) out.push_back(g);
                if (!out.empty())
                    std::printf("%s %s: %s\n", message(MSG_NOT_COMPARED).c_str(), shown(other.source).c_str(),
                                group_titles(out).c_str());
            };
            not_compared(a, b);
            not_compared(b, a);
            std::vector<std::string> lines;
            for (const ItemDifference& d : item_differences(a, b, ignore)) lines.push_back(difference_line(d));
            if (lines.empty()) {
                std::printf("%s\n", message(MSG_EQUAL).c_str());
                return EXIT_DONE;
            }
            std::printf("%s: %zu\n", message(MSG_DIFFERENT).c_str(), lines.size());
            for (const std::string& l : lines) std::printf("%s\n", shown(l).c_str());
            return EXIT_DIFFERENT;
        };
    });
}

}  // namespace cli
