// fleet: many relays of an inventory backed up, checked against a baseline, or watched, every
// line at once and the relays of one line in turn.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "cli/commands.h"
#include "cli/fleet_inventory.h"
#include "cli/fleet_lines.h"
#include "cli/fleet_workers.h"
#include "cli/metrics.h"
#include "message_names.h"
#include "os/data_file.h"
#include "os/signals.h"
#include "protocol/operations.h"

namespace cli {

namespace {

// Exit status of a run ended by Ctrl+C (128 + SIGINT), as a shell shows it.
constexpr int EXIT_INTERRUPTED = 130;
// Exit status of a check that found drift on some relays and could not work others.
constexpr int EXIT_DRIFT_AND_FAILURE = 4;

// The largest earlier metrics file read for the relays' last good reads.
constexpr size_t MAX_METRICS_FILE = 16 << 20;

// The inventory, its device paths taken from where the program started, and each bad row said
// on the error output with its line.
Inventory inventory_of(const Environment& env, const std::string& path) {
    // Bad rows do not stop the run: the good relays are still worked on, and the problems kept in
    // the inventory later turn the exit status into a failure.
    Inventory inv = read_inventory(user_path(env, path), path, env.start_dir);
    for (const InventoryProblem& p : inv.problems)
        std::fprintf(stderr, "%s:%zu: %s\n", shown(path).c_str(), p.line, p.reason.c_str());
    return inv;
}

// A directory the results go into, made with its parents when it is not there.
std::string directory_of(const Environment& env, const std::string& dir) {
    std::string path = user_path(env, dir);
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat st {};
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            throw Failure{EXIT_FILE,
                          shown(dir) + ": " + message(msg::FLEET_NO_DIRECTORY) + ": " + std::strerror(errno)};
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Failure{EXIT_FILE, shown(dir) + ": " + message(msg::FLEET_NO_DIRECTORY) + ": " + std::strerror(ENOTDIR)};
    return path;
}

double now_utc() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec / 1000000) / 1e3;
}

// What a run found, by relays; its exit status follows from it.
// Drift and failure are both told whatever the mix: 1 drift only, 4 drift and failure, else the
// failure's own status (6 a read that left items out, 3 any other).
struct Tally {
    size_t done = 0, same = 0, drifted = 0, changed = 0, failed = 0, incomplete = 0, not_done = 0, bad_rows = 0;
    bool interrupted = false;
    int status(bool check) const {
        if (interrupted) return EXIT_INTERRUPTED;
        bool failure = failed > 0 || bad_rows > 0;
        if (check && drifted > 0) return failure ? EXIT_DRIFT_AND_FAILURE : EXIT_DIFFERENT;
        return incomplete > 0 ? EXIT_INCOMPLETE : failure ? EXIT_LINE : EXIT_DONE;
    }
};

Tally tally_of(const Inventory& inv, const FleetRun& run) {
    Tally t;
    t.bad_rows = inv.problems.size();
    t.interrupted = run.interrupted;
    for (const RelayResult& r : run.results) {
        if (r.result == "failed") {
            ++t.failed;
            t.incomplete += r.status == EXIT_INCOMPLETE;
        } else if (r.result != "done")
            ++t.not_done;
        else {
            ++t.done;
            if (r.detail.contains("drift")) ++(r.detail["drift"].empty() ? t.same : t.drifted);
            if (r.detail.contains("changes") && !r.detail["changes"].empty()) ++t.changed;
        }
    }
    return t;
}

// The run as JSON. `timed` adds when it began and ended and when each relay was read and how long
// that took; without them the same relays and values give the same bytes (a baseline's summary).
nlohmann::ordered_json run_json(const char* command, const std::string& inventory, const std::string& started,
                                const Inventory& inv, const FleetRun& run, bool timed) {
    nlohmann::ordered_json out = {{"command", command}, {"inventory", inventory}};
    if (timed) {
        out["started_at"] = started;
        out["finished_at"] = utc_now();
    }
    out["interrupted"] = run.interrupted;
    nlohmann::ordered_json relays = nlohmann::ordered_json::array();
    for (size_t i = 0; i < inv.relays.size(); ++i) {
        nlohmann::ordered_json r = result_json(run.results[i], inv.relays[i]);
        if (!timed) {
            r.erase("read_at");
            r.erase("seconds");
            r.erase("changed");
            r.erase("changes");
            r.erase("first");
        }
        relays.push_back(r);
    }
    out["relays"] = relays;
    nlohmann::ordered_json bad = nlohmann::ordered_json::array();
    for (const InventoryProblem& p : inv.problems) bad.push_back({{"line", p.line}, {"reason", p.reason}});
    out["bad_rows"] = bad;
    if (timed) {
        Tally t = tally_of(inv, run);
        bool check = std::string(command) == "check";
        nlohmann::ordered_json summary = {{"relays", inv.relays.size()}, {"done", t.done}};
        if (check) {
            summary["same"] = t.same;
            summary["drifted"] = t.drifted;
        } else {
            summary["changed"] = t.changed;
        }
        summary["failed"] = t.failed;
        summary["not_done"] = t.not_done;
        summary["bad_rows"] = t.bad_rows;
        summary["status"] = t.status(check);
        out["summary"] = summary;
    }
    return out;
}

// The fleet's metrics file, the last good reads of relays that failed now taken from what it held.
void save_metrics(const Environment& env, const std::string& path, const char* command, const std::string& inventory,
                  const Inventory& inv, const std::vector<RelayResult>& results) {
    if (path.empty()) return;
    FleetMetrics m;
    m.command = command;
    m.inventory = inventory_name(inventory);
    m.now = now_utc();
    if (!is_standard_output(path)) {
        os::FileBytes earlier = os::read_data_file(user_path(env, path), MAX_METRICS_FILE);
        if (earlier.ok())
            m.good_reads = previous_good_reads(
                std::string_view(reinterpret_cast<const char*>(earlier.bytes.data()), earlier.bytes.size()));
    }
    save_text(user_path(env, path), path, fleet_metrics(m, inv.relays, results, inv.problems.size()));
}

// One line a relay on standard output: its name and what became of it.
// With `verbose`, also how long its work took and the model it reported.
void print_outcome(const RelayResult& r, const std::string& state, bool verbose = false) {
    std::string more = verbose ? " (" + shown(r.model) + ", " + std::to_string(int(r.seconds * 1000)) + " ms)" : "";
    std::printf("%s: %s%s%s\n", r.name.c_str(), state.c_str(), r.reason.empty() ? "" : (": " + r.reason).c_str(),
                more.c_str());
}

// A difference as difference_json gave it, back for its line.
ItemDifference difference_of(const nlohmann::ordered_json& d, const std::string& old) {
    return {d.value("item", ""),
            d.value("label", ""),
            d.value("unit", ""),
            d.value(old + "_text", ""),
            d.value("now_text", ""),
            d[old],
            d["now"]};
}

std::string state_of(const RelayResult& r) {
    return message(r.result == "done"     ? msg::FLEET_DONE
                   : r.result == "failed" ? msg::FLEET_FAILED
                                          : msg::FLEET_NOT_DONE);
}

// Every relay of the inventory worked once, with the progress on the error output's terminal.
FleetRun run_once(Environment& env, const CommonOptions& common, const Inventory& inv, const RelayWork& work) {
    FleetOptions options;
    options.progress = isatty(STDERR_FILENO) && !common.quiet;
    return run_fleet(env, common, inv.relays, work, options);
}

// The end of a backup or a check, once its relays are told: the run as JSON (--json) and the
// metrics file, when asked for; the run's exit status.
int finish_run(const Environment& env, const char* command, const std::string& inventory, const std::string& json,
               const std::string& metrics, const std::string& started, const Inventory& inv, const FleetRun& run) {
    std::fflush(stdout);
    if (!json.empty())
        save_text(user_path(env, json), json, run_json(command, inventory, started, inv, run, true).dump(2) + "\n");
    save_metrics(env, metrics, command, inventory, inv, run.results);
    return tally_of(inv, run).status(std::string(command) == "check");
}

// What changed since the backup `file` (named `name`) holds: the items, as a check names them,
// added to `changes`. False when there is no such earlier backup of the model (or it cannot be
// used, and is replaced).
bool changes_since(const Environment& env, const std::string& file, const std::string& name,
                   const SettingsDocument& doc, nlohmann::ordered_json& changes) {
    if (access(file.c_str(), F_OK) != 0) return false;
    try {
        SettingsDocument earlier = load_settings(env, file, name);
        if (!same_model(earlier.model, doc.model)) return false;
        for (const ItemDifference& d : item_differences(earlier, doc, {})) changes.push_back(difference_json(d));
        return true;
    } catch (const Failure&) {
        return false;
    }
}

// A backup's work on one relay: its settings into DIR/<name>.AJS and .txt, with what changed
// since the backup the directory held.
RelayWork backup_work(const Environment& env, const std::string& dir) {
    return [&env, dir](RelaySession& session, const FleetRelay& relay, RelayResult& result, const FleetOutput&) {
        SettingsDocument doc = read_settings_from_relay(session, relay.groups);
        // A read that left items out is no backup: its files are not written.
        refuse_incomplete_read(doc);
        result.read_at = doc.read_at;
        std::string file = dir + "/" + relay.name + ".AJS";
        nlohmann::ordered_json changes = nlohmann::ordered_json::array();
        bool first = !changes_since(env, file, relay.name + ".AJS", doc, changes);
        save_settings(doc, file, relay.name + ".AJS");
        // The text holds no time: the same values give the same bytes, so the directory can be
        // kept under version control and a change shows as a small difference.
        SettingsDocument stable = doc;
        stable.read_at.clear();
        save_text(dir + "/" + relay.name + ".txt", relay.name + ".txt", settings_text(stable));
        result.detail["file"] = relay.name + ".AJS";
        result.detail["first"] = first;
        result.detail["changed"] = !changes.empty();
        result.detail["changes"] = changes;
    };
}

// A backup's relays told on standard output: each that failed, each done unless --quiet, and
// what changed since the directory's earlier backup.
void tell_backup(const CommonOptions& common, const FleetRun& run) {
    for (const RelayResult& r : run.results) {
        if (r.result != "done") {
            print_outcome(r, state_of(r));
            continue;
        }
        if (!common.quiet) print_outcome(r, state_of(r), common.verbose);
        const nlohmann::ordered_json& changes = r.detail["changes"];
        if (r.detail.value("first", false)) {
            if (common.verbose) std::printf("%s: %s\n", r.name.c_str(), message(msg::FLEET_FIRST_BACKUP).c_str());
            continue;
        }
        if (changes.empty()) continue;
        std::printf("%s: %s: %zu\n", r.name.c_str(), message(msg::FLEET_CHANGED).c_str(), changes.size());
        for (const auto& d : changes) std::printf("  %s\n", shown(difference_line(difference_of(d, "was"))).c_str());
    }
}

// A check's work on one relay: what it holds compared with its baseline file.
RelayWork check_work(const Environment& env, const std::string& dir) {
    return [&env, dir](RelaySession& session, const FleetRelay& relay, RelayResult& result, const FleetOutput&) {
        SettingsDocument baseline = load_settings(env, dir + "/" + relay.name + ".AJS", relay.name + ".AJS");
        SettingsDocument now = settings_to_compare(session, baseline);
        result.read_at = now.read_at;
        nlohmann::ordered_json drift = nlohmann::ordered_json::array();
        for (const ItemDifference& d : item_differences(baseline, now, {}))
            drift.push_back(difference_json(d, "baseline"));
        result.detail["same"] = drift.empty();
        result.detail["drift"] = drift;
        // A baseline of some groups is checked for those; the others are named.
        nlohmann::ordered_json not_in_baseline = nlohmann::ordered_json::array();
        for (const GroupRecord* g : baseline.missing) not_in_baseline.push_back(std::string(1, g->code));
        result.detail["not_in_baseline"] = not_in_baseline;
    };
}

// A check's relays told on standard output: each that failed, each the same unless --quiet, and
// each that drifted with its items.
void tell_check(const CommonOptions& common, const FleetRun& run) {
    for (const RelayResult& r : run.results) {
        if (r.result != "done") {
            print_outcome(r, state_of(r));
            continue;
        }
        const nlohmann::ordered_json& drift = r.detail["drift"];
        std::string unchecked;
        for (const auto& code : r.detail.value("not_in_baseline", nlohmann::ordered_json::array()))
            unchecked +=
                (unchecked.empty() ? " (" + message(msg::CLI_NOT_IN_BASELINE) + ": " : ", ") + code.get<std::string>();
        if (!unchecked.empty()) unchecked += ")";
        if (drift.empty()) {
            if (!common.quiet) print_outcome(r, message(msg::FLEET_SAME) + unchecked, common.verbose);
            continue;
        }
        std::printf("%s: %s: %zu%s\n", r.name.c_str(), message(msg::FLEET_DRIFTED).c_str(), drift.size(),
                    unchecked.c_str());
        for (const auto& d : drift) std::printf("  %s\n", shown(difference_line(difference_of(d, "baseline"))).c_str());
    }
}

// A monitor's work on one relay in a turn: its measurements as a JSON line, or in line protocol.
RelayWork monitor_work(const std::string& code, bool influx, const std::string& inventory) {
    return [code, influx, inventory](RelaySession& session, const FleetRelay& relay, RelayResult& result,
                                     const FleetOutput& output) {
        std::vector<GroupRecord*> groups = chosen_groups(offered_groups(session.selection, 'D'), {code});
        GroupRecord& g = *groups[0];
        uint16_t status = exchange_group(session.line, g, 'L');
        if (status != RESULT_OK)
            throw Failure{result_status(status), device_message(g.title) + ": " + result_text(status)};
        SettingsDocument doc = document_of(groups);
        result.read_at = utc_now_ms();
        nlohmann::ordered_json values = settings_json(doc)["groups"][code];
        result.detail["group"] = code;
        result.detail["values"] = values;
        if (influx) {
            output(influx_lines(inventory, relay, result.model, code, values, utc_seconds(result.read_at)));
            return;
        }
        nlohmann::ordered_json line = {{"time", result.read_at}, {"name", relay.name}, {"relay", relay.relay},
                                       {"model", result.model},  {"group", code},      {"values", values}};
        output(line.dump());
    };
}

// The latest result of each relay of a monitor, for its metrics file.
struct LatestResults {
    const Environment& env;
    const FleetMonitorOptions& o;
    const Inventory& inv;
    std::vector<RelayResult> latest;
    size_t since_saved = 0;

    LatestResults(const Environment& env, const FleetMonitorOptions& o, const Inventory& inv)
        : env(env), o(o), inv(inv), latest(inv.relays.size()) {
        for (size_t i = 0; i < inv.relays.size(); ++i) latest[i].name = inv.relays[i].name;
    }
    void save() const { save_metrics(env, o.metrics, "monitor", o.inventory, inv, latest); }
    // A result as it arrives; the metrics file is written again once every relay has had a turn
    // since it last was.
    void take(const RelayResult& r, const FleetRelay& relay) {
        for (size_t i = 0; i < inv.relays.size(); ++i)
            if (&inv.relays[i] == &relay) {
                // A failed turn keeps the last good read it had.
                std::string good = latest[i].result == "done" ? latest[i].read_at : latest[i].detail.value("good", "");
                latest[i] = r;
                if (r.result != "done") latest[i].detail["good"] = good;
            }
        if (!o.metrics.empty() && ++since_saved >= inv.relays.size()) {
            save();
            since_saved = 0;
        }
    }
};

// A relay that failed in a turn, on a line of its own.
void tell_failed_turn(const RelayResult& r, const FleetRelay& relay, bool influx, const std::string& inventory) {
    std::string text = influx ? influx_failure(inventory, relay, r.reason, now_utc())
                              : nlohmann::ordered_json({{"time", utc_now_ms()},
                                                        {"name", r.name},
                                                        {"relay", relay.relay},
                                                        {"result", r.result},
                                                        {"reason", r.reason}})
                                    .dump();
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

}  // namespace

int run_fleet_backup(Environment& env, const CommonOptions& common, const FleetBackupOptions& o) {
    Inventory inv = inventory_of(env, o.inventory);
    std::string dir = directory_of(env, o.into);
    std::string started = utc_now();
    FleetRun run = run_once(env, common, inv, backup_work(env, dir));
    // The directory's summary holds no time, so that a backup of unchanged relays changes no file.
    save_text(dir + "/fleet.json", "fleet.json",
              run_json("backup", o.inventory, started, inv, run, false).dump(2) + "\n");
    tell_backup(common, run);
    return finish_run(env, "backup", o.inventory, o.json, o.metrics, started, inv, run);
}

int run_fleet_check(Environment& env, const CommonOptions& common, const FleetCheckOptions& o) {
    Inventory inv = inventory_of(env, o.inventory);
    std::string started = utc_now();
    FleetRun run = run_once(env, common, inv, check_work(env, user_path(env, o.baseline)));
    tell_check(common, run);
    return finish_run(env, "check", o.inventory, o.json, o.metrics, started, inv, run);
}

int run_fleet_monitor(Environment& env, const CommonOptions& common, const FleetMonitorOptions& o) {
    Inventory inv = inventory_of(env, o.inventory);
    bool influx = o.format == "influx";
    std::string inventory = inventory_name(o.inventory);
    FleetOptions options;
    options.turns = o.count;
    options.interval_ms = o.interval;
    LatestResults latest(env, o, inv);
    // A relay that fails in a turn says so on a line of its own, and is tried again next turn.
    options.on_result = [&](const RelayResult& r, const FleetRelay& relay) {
        latest.take(r, relay);
        if (r.result != "done") tell_failed_turn(r, relay, influx, inventory);
    };
    FleetRun run = run_fleet(env, common, inv.relays, monitor_work(o.group, influx, inventory), options);
    if (!o.metrics.empty()) latest.save();
    if (run.interrupted) return EXIT_DONE;
    for (const RelayResult& r : run.results)
        if (r.result != "done") return EXIT_LINE;
    return inv.problems.empty() ? EXIT_DONE : EXIT_LINE;
}

void add_fleet(CLI::App& app, CommonOptions& common, Runner& run) {
    CLI::App* fleet = app.add_subcommand(
        "fleet", "many relays of an inventory (CSV: name,port,speed,relay[,stop_bits,groups,model]) at once");
    fleet->require_subcommand(1);
    auto backup = std::make_shared<FleetBackupOptions>();
    CLI::App* b =
        fleet->add_subcommand("backup", "read every relay into DIR/<name>.AJS and DIR/<name>.txt, with DIR/fleet.json");
    b->add_option("--inventory", backup->inventory, "the inventory (CSV)")->required();
    b->add_option("--into", backup->into, "the directory of the files (made with its parents when missing)")
        ->required();
    b->add_option("--json", backup->json,
                  "also write the run's result, with its times and the changes, as JSON to FILE (- standard output)");
    b->add_option("--metrics", backup->metrics, "write the fleet's state in Prometheus' text format to FILE");
    auto check = std::make_shared<FleetCheckOptions>();
    CLI::App* c =
        fleet->add_subcommand("check", "read every relay and compare it with its file in the baseline directory");
    c->add_option("--inventory", check->inventory, "the inventory (CSV)")->required();
    c->add_option("--baseline", check->baseline, "the directory of a backup")->required();
    c->add_option("--json", check->json, "also write the result as JSON to FILE (- standard output)");
    c->add_option("--metrics", check->metrics, "write the fleet's state in Prometheus' text format to FILE");
    auto monitor = std::make_shared<FleetMonitorOptions>();
    CLI::App* m = fleet->add_subcommand("monitor",
                                        "JSON lines of every relay's measurements, each naming its relay; Ctrl+C ends");
    m->add_option("--inventory", monitor->inventory, "the inventory (CSV)")->required();
    m->add_option("--interval", monitor->interval, "milliseconds between two turns of a line (default 1000)")
        ->check(CLI::Range(0, 3600000));
    m->add_option("--count", monitor->count, "turns (default: until Ctrl+C)")->check(CLI::NonNegativeNumber);
    m->add_option("--group", monitor->group, "D or R")->check(formats({"D", "R"}));
    m->add_option("--format", monitor->format, "json (one object per line) or influx (line protocol)")
        ->check(formats({"json", "influx"}));
    m->add_option("--metrics", monitor->metrics,
                  "write the fleet's state and measurements in Prometheus' text format to FILE after every turn");
    add_jobs_option(fleet, common);
    run_when_chosen(b, run, [&common, backup](Environment& env) { return run_fleet_backup(env, common, *backup); });
    run_when_chosen(c, run, [&common, check](Environment& env) { return run_fleet_check(env, common, *check); });
    run_when_chosen(m, run, [&common, monitor](Environment& env) { return run_fleet_monitor(env, common, *monitor); });
}

}  // namespace cli
