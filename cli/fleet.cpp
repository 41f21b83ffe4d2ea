// fleet: many relays of an inventory backed up, checked against a baseline, or watched, every
// line at once and the relays of one line in turn.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "cli/commands.h"
#include "cli/fleet_inventory.h"
#include "cli/fleet_lines.h"
#include "cli/fleet_workers.h"
#include "kit/signals.h"
#include "protocol/operations.h"

namespace cli {

namespace {

constexpr int MSG_SAME = 1010;
constexpr int MSG_DRIFTED = 1011;
constexpr int MSG_FAILED = 1005;
constexpr int MSG_DONE = 1004;
constexpr int MSG_NOT_DONE = 1012;
constexpr int MSG_NO_DIRECTORY = 1013;
constexpr int MSG_NOT_IN_BASELINE = 1194;
constexpr int MSG_NO_FILE_WRITTEN = 1189;
constexpr int MSG_NOTHING_COMPARED = 1198;

struct FleetCommand {
    std::string inventory;
    std::string into;      // backup: the directory of the files
    std::string baseline;  // check: the directory of the baseline files
    std::string json;      // check: the result as JSON
    int interval = 1000;   // monitor
    long count = 0;        // monitor: turns (0: until Ctrl+C)
    std::string group = "D";
};

// The inventory, its device paths taken from where the program started, and each bad row said
// on the error output with its line.
Inventory inventory_of(const Environment& env, const std::string& path) {
    Inventory inv = read_inventory(user_path(env, path), path, env.start_dir);
    for (const InventoryProblem& p : inv.problems)
        std::fprintf(stderr, "%s:%zu: %s\n", shown(path).c_str(), p.line, p.reason.c_str());
    return inv;
}

// A directory the results go into, made when it is not there.
std::string directory_of(const Environment& env, const std::string& dir) {
    std::string path = user_path(env, dir);
    struct stat st{};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    if (mkdir(path.c_str(), 0777) != 0)
        throw Failure{EXIT_FILE, shown(dir) + ": " + message(MSG_NO_DIRECTORY) + ": " + std::strerror(errno)};
    return path;
}

nlohmann::ordered_json run_json(const char* command, const std::string& inventory, const std::string& started,
                                const Inventory& inv, const FleetRun& run) {
    nlohmann::ordered_json out = {{"command", command}, {"inventory", inventory}, {"started_at", started},
                                  {"finished_at", utc_now()}, {"interrupted", run.interrupted}};
    nlohmann::ordered_json relays = nlohmann::ordered_json::array();
    for (size_t i = 0; i < inv.relays.size(); ++i) relays.push_back(result_json(run.results[i], inv.relays[i]));
    out["relays"] = relays;
    nlohmann::ordered_json bad = nlohmann::ordered_json::array();
    for (const InventoryProblem& p : inv.problems) bad.push_back({{"line", p.line}, {"reason", p.reason}});
    out["bad_rows"] = bad;
    return out;
}

// One line a relay on standard output: its name and what became of it.
void print_outcome(const RelayResult& r, const std::string& state) {
    std::printf("%s: %s%s\n", r.name.c_str(), state.c_str(), r.reason.empty() ? "" : (": " + r.reason).c_str());
}

std::string state_of(const RelayResult& r) {
    return message(r.result == "done" ? MSG_DONE : r.result == "failed" ? MSG_FAILED : MSG_NOT_DONE);
}

int backup(Environment& env, const CommonOptions& common, const FleetCommand& o) {
    Inventory inv = inventory_of(env, o.inventory);
    std::string dir = directory_of(env, o.into);
    std::string started = utc_now();
    RelayWork work = [&dir](RelaySession& session, const FleetRelay& relay, RelayResult& result, const FleetOutput&) {
        SettingsDocument doc = read_settings_from_relay(session, relay.groups);
        // A read that left items out is no backup: its files are not written.
        if (!doc.unknown.empty()) throw incomplete_read(doc, message(MSG_NO_FILE_WRITTEN));
        result.read_at = doc.read_at;
        save_settings(doc, dir + "/" + relay.name + ".AJS", relay.name + ".AJS");
        // The text holds no time: the same values give the same bytes, so the directory can be
        // kept under version control and a change shows as a small difference.
        SettingsDocument stable = doc;
        stable.read_at.clear();
        save_text(dir + "/" + relay.name + ".txt", relay.name + ".txt", settings_text(stable));
        result.detail["file"] = relay.name + ".AJS";
    };
    FleetOptions options;
    options.progress = isatty(STDERR_FILENO);
    FleetRun run = run_fleet(env, common, inv.relays, work, options);
    nlohmann::ordered_json summary = run_json("backup", o.inventory, started, inv, run);
    save_text(dir + "/fleet.json", "fleet.json", summary.dump(2) + "\n");
    bool failed = !inv.problems.empty(), incomplete = false;
    for (const RelayResult& r : run.results) {
        print_outcome(r, state_of(r));
        failed |= r.result != "done";
        incomplete |= r.status == EXIT_INCOMPLETE;
    }
    if (run.interrupted) return EXIT_INTERRUPTED;
    return incomplete ? EXIT_INCOMPLETE : failed ? EXIT_LINE : EXIT_DONE;
}

int check(Environment& env, const CommonOptions& common, const FleetCommand& o) {
    Inventory inv = inventory_of(env, o.inventory);
    std::string dir = user_path(env, o.baseline);
    std::string started = utc_now();
    RelayWork work = [&env, &dir](RelaySession& session, const FleetRelay& relay, RelayResult& result, const FleetOutput&) {
        SettingsDocument baseline = load_settings(env, dir + "/" + relay.name + ".AJS", relay.name + ".AJS");
        if (!same_model(baseline.model, session.model))
            throw Failure{EXIT_REFUSED, shown(baseline.model) + " / " + shown(session.model) + ": " + message(2)};
        std::vector<std::string> codes;
        for (GroupRecord* g : baseline.groups) codes.push_back(std::string(1, g->code));
        SettingsDocument now = read_settings_from_relay(session, codes);
        if (!now.unknown.empty()) throw incomplete_read(now, message(MSG_NOTHING_COMPARED));
        result.read_at = now.read_at;
        nlohmann::ordered_json drift = nlohmann::ordered_json::array();
        for (const ItemDifference& d : item_differences(baseline, now, {}))
            drift.push_back({{"item", d.item}, {"label", d.label}, {"unit", d.unit}, {"baseline", d.was}, {"now", d.now}});
        result.detail["same"] = drift.empty();
        result.detail["drift"] = drift;
        // A baseline of some groups is checked for those; the others are named.
        nlohmann::ordered_json not_in_baseline = nlohmann::ordered_json::array();
        for (const GroupRecord* g : baseline.missing) not_in_baseline.push_back(std::string(1, g->code));
        result.detail["not_in_baseline"] = not_in_baseline;
    };
    FleetOptions options;
    options.progress = isatty(STDERR_FILENO);
    FleetRun run = run_fleet(env, common, inv.relays, work, options);
    if (!o.json.empty()) save_text(user_path(env, o.json), o.json, run_json("check", o.inventory, started, inv, run).dump(2) + "\n");
    bool failed = !inv.problems.empty(), drifted = false, incomplete = false;
    for (const RelayResult& r : run.results) {
        if (r.result != "done") {
            print_outcome(r, state_of(r));
            failed = true;
            incomplete |= r.status == EXIT_INCOMPLETE;
            continue;
        }
        const nlohmann::ordered_json& drift = r.detail["drift"];
        std::string unchecked;
        for (const auto& code : r.detail.value("not_in_baseline", nlohmann::ordered_json::array()))
            unchecked += (unchecked.empty() ? " (" + message(MSG_NOT_IN_BASELINE) + ": " : ", ") + code.get<std::string>();
        if (!unchecked.empty()) unchecked += ")";
        if (drift.empty()) {
            std::printf("%s: %s%s\n", r.name.c_str(), message(MSG_SAME).c_str(), unchecked.c_str());
            continue;
        }
        drifted = true;
        std::printf("%s: %s: %zu%s\n", r.name.c_str(), message(MSG_DRIFTED).c_str(), drift.size(), unchecked.c_str());
        for (const auto& d : drift)
            std::printf("  %s\n", shown(difference_line({d["item"], d["label"], d["unit"], d["baseline"], d["now"]})).c_str());
    }
    if (run.interrupted) return EXIT_INTERRUPTED;
    return incomplete ? EXIT_INCOMPLETE : failed ? EXIT_LINE : drifted ? EXIT_DIFFERENT : EXIT_DONE;
}

int monitor(Environment& env, const CommonOptions& common, const FleetCommand& o) {
    Inventory inv = inventory_of(env, o.inventory);
    std::string code = o.group;
    RelayWork work = [code](RelaySession& session, const FleetRelay& relay, RelayResult& result,
                            const FleetOutput& output) {
        std::vector<GroupRecord*> groups = chosen_groups(offered_groups(session.selection, 'D'), {code});
        GroupRecord& g = *groups[0];
        uint16_t status = exchange_group(session.line, g, 'L');
        if (status != RESULT_OK)
            throw Failure{result_status(status), device_message(g.title) + ": " + result_text(status)};
        SettingsDocument doc = document_of(groups);
        result.read_at = utc_now_ms();
        nlohmann::ordered_json line = {{"time", result.read_at}, {"name", relay.name},    {"relay", relay.relay},
                                       {"model", result.model},  {"group", code},
                                       {"values", settings_json(doc)["groups"][code]}};
        output(line.dump());
    };
    FleetOptions options;
    options.turns = o.count;
    options.interval_ms = o.interval;
    // A relay that fails in a turn says so on a line of its own, and is tried again next turn.
    options.on_result = [](const RelayResult& r, const FleetRelay& relay) {
        if (r.result == "done") return;
        nlohmann::ordered_json line = {{"time", utc_now_ms()}, {"name", r.name},     {"relay", relay.relay},
                                       {"result", r.result},   {"reason", r.reason}};
        std::printf("%s\n", line.dump().c_str());
        std::fflush(stdout);
    };
    FleetRun run = run_fleet(env, common, inv.relays, work, options);
    if (run.interrupted) return EXIT_DONE;
    for (const RelayResult& r : run.results)
        if (r.result != "done") return EXIT_LINE;
    return inv.problems.empty() ? EXIT_DONE : EXIT_LINE;
}

}  // namespace

void add_fleet(CLI::App& app, CommonOptions& common, Runner& run) {
    auto o = std::make_shared<FleetCommand>();
    CLI::App* fleet = app.add_subcommand("fleet", "many relays of an inventory (CSV: name,port,speed,relay[,stop_bits,groups,model]) at once");
    fleet->require_subcommand(1);
    CLI::App* b = fleet->add_subcommand("backup", "read every relay into DIR/<name>.AJS and DIR/<name>.txt, with DIR/fleet.json");
    b->add_option("--inventory", o->inventory, "the inventory (CSV)")->required();
    b->add_option("--into", o->into, "the directory of the files (made when missing)")->required();
    CLI::App* c = fleet->add_subcommand("check", "read every relay and compare it with its file in the baseline directory");
    c->add_option("--inventory", o->inventory, "the inventory (CSV)")->required();
    c->add_option("--baseline", o->baseline, "the directory of a backup")->required();
    c->add_option("--json", o->json, "also write the result as JSON to FILE");
    CLI::App* m = fleet->add_subcommand("monitor", "JSON lines of every relay's measurements, each naming its relay; Ctrl+C ends");
    m->add_option("--inventory", o->inventory, "the inventory (CSV)")->required();
    m->add_option("--interval", o->interval, "milliseconds between two turns of a line (default 1000)")->check(CLI::Range(0, 3600000));
    m->add_option("--count", o->count, "turns (default: until Ctrl+C)")->check(CLI::NonNegativeNumber);
    m->add_option("--group", o->group, "D or R")->check(formats({"D", "R"}));
    add_jobs_option(fleet, common);
    b->callback([&common, &run, o] { run = [&common, o](Environment& env) { return backup(env, common, *o); }; });
    c->callback([&common, &run, o] { run = [&common, o](Environment& env) { return check(env, common, *o); }; });
    m->callback([&common, &run, o] { run = [&common, o](Environment& env) { return monitor(env, common, *o); }; });
}

}  // namespace cli
