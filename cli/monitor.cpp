// monitor: a measurement group read again and again, one line of values per turn.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "cli/commands.h"
#include "cli/csv.h"
#include "os/signals.h"
#include "protocol/operations.h"

namespace cli {

namespace {

struct Monitor {
    std::string group = "D";
    int interval = 1000;
    long count = 0;
    std::string format = "text";
};

bool stopping() { return os::termination_signal() != 0; }

// Sleeps `ms` milliseconds, or less when a termination signal comes.
void pause_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping() && std::chrono::steady_clock::now() < end) {
        timespec slice{0, 10 * 1000000};
        nanosleep(&slice, nullptr);
    }
}

}  // namespace

void add_monitor(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<Monitor>();
    CLI::App* sub = app.add_subcommand("monitor", "read a measurement group again and again, one line per turn; Ctrl+C ends");
    sub->add_option("--group", options->group, "D or R")->check(formats({"D", "R"}));
    sub->add_option("--interval", options->interval, "milliseconds between turns (default 1000)")->check(CLI::Range(0, 3600000));
    sub->add_option("--count", options->count, "turns (default: until Ctrl+C)")->check(CLI::NonNegativeNumber);
    sub->add_option("--format", options->format, "text, json (one object per line) or csv")
        ->check(formats({"text", "json", "csv"}));
    sub->callback([&common, &run, options] {
        run = [&common, options](Environment& env) {
            os::install_signal_handlers();
            RelaySession session;
            open_session(session, env, common);
            session.engine->stop_requested = stopping;
            std::vector<GroupRecord*> groups = chosen_groups(offered_groups(session.selection, 'D'), {options->group});
            GroupRecord& g = *groups[0];
            // The heading names each column by the item, its label and unit ("R.3 Phase A current (A)"),
            // as a difference names it; an item's label alone may stand more than once in a group.
            if (options->format == "csv") {
                std::vector<std::string> head = {"time"};
                for (size_t i = 0; i < g.item_count; ++i)
                    if (item_shown(g, i)) {
                        ItemText t = item_text(g, i, std::span<const uint8_t>(g.storage, g.size));
                        head.push_back(shown(std::string(1, g.code) + "." + std::to_string(i) + " " + t.label +
                                             (t.unit.empty() ? "" : " (" + t.unit + ")")));
                    }
                std::printf("%s", csv_line(head).c_str());
            }
            for (long turn = 0; (options->count == 0 || turn < options->count) && !stopping(); ++turn) {
                if (turn > 0) pause_for(options->interval);
                if (stopping()) break;
                uint16_t result = exchange_group(session.line, g, 'L');
                if (stopping()) break;
                if (result != RESULT_OK)
                    throw Failure{result_status(result), device_message(g.title) + ": " + result_text(result)};
                std::string time = utc_now_ms();
                SettingsDocument doc = document_of(groups);
                std::string line;
                if (options->format == "json") {
                    nlohmann::ordered_json values = settings_json(doc)["groups"][std::string(1, g.code)];
                    nlohmann::ordered_json out = {{"time", time}, {"relay", session.relay_number}, {"group", std::string(1, g.code)},
                                          {"values", values}};
                    line = out.dump();
                } else if (options->format == "csv") {
                    std::vector<std::string> fields = {time};
                    for (size_t i = 0; i < g.item_count; ++i)
                        if (item_shown(g, i)) fields.push_back(shown(item_text(g, i, doc.blocks[0]).text));
                    line = csv_line(fields);
                } else {
                    line = time + " ";
                    for (size_t i = 0; i < g.item_count; ++i) {
                        if (!item_shown(g, i)) continue;
                        ItemText t = item_text(g, i, doc.blocks[0]);
                        line += "  " + t.label + "=" + t.text + (t.unit.empty() ? "" : " " + t.unit);
                    }
                    line = shown(line) + "\n";
                }
                if (options->format == "json") line = shown(line) + "\n";
                std::printf("%s", line.c_str());
                // A reader that has gone (a pipe into head) ends the run as Ctrl+C does: the
                // write fails, since a broken pipe ends nothing here.
                if (std::fflush(stdout) != 0 || std::ferror(stdout)) break;
            }
            return EXIT_DONE;
        };
    });
}

}  // namespace cli
