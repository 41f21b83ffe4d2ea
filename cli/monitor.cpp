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

bool stopping() { return os::termination_signal() != 0; }

// Sleeps `ms` milliseconds, or less when a termination signal comes.
void pause_for(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The wait is cut into slices of 10 ms so that a signal is noticed within about one slice,
    // even with an interval of an hour. The end is fixed on the steady clock beforehand, so a
    // change of the system time or a slice cut short does not alter the total.
    while (!stopping() && std::chrono::steady_clock::now() < end) {
        timespec slice{0, 10 * 1000000};
        nanosleep(&slice, nullptr);
    }
}

// The CSV heading: each column named by the item, its label and unit ("R.3 Phase A current (A)"),
// as a difference names it; an item's label alone may stand more than once in a group.
std::string csv_heading(const GroupRecord& g) {
    std::vector<std::string> head = {"time"};
    for (size_t i = 0; i < g.item_count; ++i)
        if (item_shown(g, i)) {
            ItemText t = item_text(g, i, std::span<const uint8_t>(g.storage, g.size));
            head.push_back(shown(std::string(1, g.code) + "." + std::to_string(i) + " " + t.label +
                                 (t.unit.empty() ? "" : " (" + t.unit + ")")));
        }
    return csv_line(head);
}

// One turn's line of the group read at `time`, in the format asked for, with its line end.
std::string turn_line(const std::string& format, const RelaySession& session, std::vector<GroupRecord*>& groups,
                      const std::string& time) {
    GroupRecord& g = *groups[0];
    SettingsDocument doc = document_of(groups);
    if (format == "json") {
        nlohmann::ordered_json values = settings_json(doc)["groups"][std::string(1, g.code)];
        nlohmann::ordered_json out = {
            {"time", time}, {"relay", session.relay_number}, {"group", std::string(1, g.code)}, {"values", values}};
        return shown(out.dump()) + "\n";
    }
    if (format == "csv") {
        std::vector<std::string> fields = {time};
        for (size_t i = 0; i < g.item_count; ++i)
            if (item_shown(g, i)) fields.push_back(shown(item_text(g, i, doc.blocks[0]).text));
        return csv_line(fields);
    }
    std::string line = time + " ";
    for (size_t i = 0; i < g.item_count; ++i) {
        if (!item_shown(g, i)) continue;
        ItemText t = item_text(g, i, doc.blocks[0]);
        line += "  " + t.label + "=" + t.text + (t.unit.empty() ? "" : " " + t.unit);
    }
    return shown(line) + "\n";
}

}  // namespace

int run_monitor(Environment& env, const CommonOptions& common, const MonitorOptions& o) {
    os::install_signal_handlers();
    RelaySession session;
    open_session(session, env, common);
    session.engine->stop_requested = stopping;
    std::vector<GroupRecord*> groups = chosen_groups(offered_groups(session.selection, 'D'), {o.group});
    GroupRecord& g = *groups[0];
    if (o.format == "csv") std::printf("%s", csv_heading(g).c_str());
    for (long turn = 0; (o.count == 0 || turn < o.count) && !stopping(); ++turn) {
        if (turn > 0) pause_for(o.interval);
        if (stopping()) break;
        uint16_t result = exchange_group(session.line, g, 'L');
        if (stopping()) break;
        if (result != RESULT_OK)
            throw Failure{result_status(result), device_message(g.title) + ": " + result_text(result)};
        std::printf("%s", turn_line(o.format, session, groups, utc_now_ms()).c_str());
        // A reader that has gone (a pipe into head) ends the run as Ctrl+C does: the write
        // fails, since a broken pipe ends nothing here.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) break;
    }
    return EXIT_DONE;
}

void add_monitor(CLI::App& app, CommonOptions& common, Runner& run) {
    auto options = std::make_shared<MonitorOptions>();
    CLI::App* sub =
        app.add_subcommand("monitor", "read a measurement group again and again, one line per turn; Ctrl+C ends");
    sub->add_option("--group", options->group, "D or R")->check(formats({"D", "R"}));
    sub->add_option("--interval", options->interval, "milliseconds between turns (default 1000)")
        ->check(CLI::Range(0, 3600000));
    sub->add_option("--count", options->count, "turns (default: until Ctrl+C)")->check(CLI::NonNegativeNumber);
    sub->add_option("--format", options->format, "text, json (one object per line) or csv")
        ->check(formats({"text", "json", "csv"}));
    run_when_chosen(sub, run, [&common, options](Environment& env) { return run_monitor(env, common, *options); });
}

}  // namespace cli
