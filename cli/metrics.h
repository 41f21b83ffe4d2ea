#pragma once
// A fleet's state in the text format Prometheus scrapes, for node_exporter's textfile collector,
// and a monitor's measurements in InfluxDB's line protocol. The metrics file is written whole
// through the one save (a temporary file renamed over it), so a collector never reads half of it.
//
// Per relay: whether it answered in the last run (telvara_relay_up), the items that drifted from
// its baseline (check) or changed since the last backup (backup), when it was last read well
// (telvara_relay_last_good_read_timestamp_seconds, carried over from the file's previous content
// for a relay that failed this time) and how long its work took; per run: when it ended and how
// many relays came to each result. A monitor adds each numeric measurement, with its item, label
// and unit as labels.
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/fleet_inventory.h"
#include "cli/fleet_lines.h"

namespace cli {

// A label value as the text format quotes it: backslash, double quote and line end escaped.
std::string metric_label_value(std::string_view value);

// The last good read of each relay (by name) that an earlier metrics file holds; a file that is
// not there or holds none gives none. Lines that are not such samples are passed over.
std::map<std::string, double> previous_good_reads(std::string_view metrics_text);

struct FleetMetrics {
    std::string command;    // "check", "backup" or "monitor"
    std::string inventory;  // the inventory's name (its file name without the directory and .csv)
    double now = 0;         // UTC seconds of the run's end
    // The relays' last good reads before this run, by name (previous_good_reads).
    std::map<std::string, double> good_reads;
};

// The metrics of the run: `results` one a relay of `relays`, in their order. A check's result
// holds "drift" in its detail, a backup's "changes", a monitor's "values" (the group's items as
// the JSON formats give them) and "group".
std::string fleet_metrics(const FleetMetrics& m, const std::vector<FleetRelay>& relays,
                          const std::vector<RelayResult>& results, size_t bad_rows);

// The inventory's name in metrics and the units' instance names: "site-a" of "/etc/x/site-a.csv".
std::string inventory_name(const std::string& path);

// UTC seconds of a document's time ("2026-12-19T05:43:41Z" or with ".123"); 0 when it is none.
double utc_seconds(const std::string& time);

// One turn of a relay's measurements in line protocol: a line "telvara_relay" with up=1i and a
// line "telvara_measurement" an item, tagged with the inventory, relay, group, item, label and unit,
// at the read's time in nanoseconds.
std::string influx_lines(const std::string& inventory, const FleetRelay& relay, const std::string& model,
                         const std::string& group, const nlohmann::ordered_json& values, double time);
// The line of a relay that failed in a turn: up=0i and its reason.
std::string influx_failure(const std::string& inventory, const FleetRelay& relay, const std::string& reason,
                           double time);

}  // namespace cli
