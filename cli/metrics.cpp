/*
 * Turns a fleet run's results into Prometheus text and a monitor's turns into InfluxDB line
 * protocol. fleet_metrics sorts samples into families and writes each family as one block, while
 * influx_lines and influx_failure build the lines of one relay's turn. The two formats escape
 * differently, so each has its own helpers, though both print numbers through number(). State
 * passes from run to run only through the metrics text: previous_good_reads must parse the earlier
 * text before the new one replaces it, and its map goes into FleetMetrics::good_reads.
 */
#include "cli/metrics.h"

#include <time.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace cli {

namespace {

// Shared by the writer and by previous_good_reads, so that the sample written in one run is found
// again in the next.
constexpr const char* GOOD_READ = "telvara_relay_last_good_read_timestamp_seconds";

// The shortest decimal that reads back as `v`, without an exponent ("1700000000.5", "0.0024").
std::string number(double v) {
    // to_chars would write these as "nan" and "inf"; the text format's own spellings are given
    // instead.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    // Fixed notation can be long: the largest double has 309 digits, and the smallest ones need
    // over 320 characters of leading zeros and digits. 400 holds them all, so the to_string
    // fallback, which keeps only six decimals, is a last resort.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

// One metric with its samples gathered apart from the others, because the format wants all lines
// of a metric together under one HELP and TYPE, while the relay loop produces them interleaved. A
// sample is kept from its opening brace on, without the name. The help text is written unescaped,
// so it must hold no line end or backslash.
struct Family {
    std::string name, type, help;
    std::vector<std::string> samples;
};

// The labels of a relay's samples. The command is one of them, as it is of the run's samples: the
// check's, backup's and monitor's files of one inventory lie in the one textfile directory, and a
// collector takes no two samples of the same name and labels.
std::string relay_labels(const std::string& command, const std::string& inventory, const FleetRelay& r) {
    // Returned without braces, so that a caller can append labels of its own, such as model or
    // unit, before closing them.
    return "command=\"" + metric_label_value(command) + "\",inventory=\"" + metric_label_value(inventory) +
           "\",name=\"" + metric_label_value(r.name) + "\",port=\"" + metric_label_value(r.port) + "\",relay=\"" +
           std::to_string(r.relay) + "\"";
}

// A tag key or value, or a measurement name, of line protocol: commas, equals signs and blanks
// escaped, line ends (which no line may hold) as blanks.
std::string influx_tag(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == ',' || c == '=' || c == ' ' || c == '\\') out += '\\';
        out += c;
    }
    // Line protocol allows no empty tag value; an item without a unit would otherwise make its
    // whole line invalid.
    return out.empty() ? "-" : out;
}

// A string field value stands in double quotes, so commas and blanks need no escape here, only the
// quote and the backslash. Line ends become blanks, keeping the record on one line.
std::string influx_string(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\n' || c == '\r') c = ' ';
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The tags that the success, measurement and failure lines have in common, so that a query can
// match them by relay.
std::string influx_relay_tags(const std::string& inventory, const FleetRelay& relay) {
    return "inventory=" + influx_tag(inventory) + ",name=" + influx_tag(relay.name) +
           ",relay=" + std::to_string(relay.relay);
}

// Rounds to whole milliseconds first and multiplies as an integer: 1700000000.5 gives
// 1700000000500, then 1700000000500000000. Doubles of that size lie 256 apart, so scaling to
// nanoseconds in floating point would leave stray digits.
std::string nanoseconds(double time) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", (long long)std::llround(time * 1e3) * 1000000LL);
    return buf;
}

}  // namespace

// previous_good_reads undoes exactly these three escapes; a change here needs the same change
// there.
std::string metric_label_value(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Parses the samples that fleet_metrics writes, keyed by the name label alone; command, inventory,
// port and relay number are read past. If a name occurs twice, the later line wins.
std::map<std::string, double> previous_good_reads(std::string_view text) {
    std::map<std::string, double> out;
    // The brace belongs to the prefix, so a longer metric name that begins the same way does not
    // match, nor do the HELP and TYPE lines.
    const std::string head = std::string(GOOD_READ) + "{";
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(head)) continue;
        // The labels, each name="value" with the value's escapes, up to the closing brace.
        size_t i = head.size();
        std::string name;
        bool good = false;
        while (i < line.size()) {
            // Only a brace between labels closes the set; one inside a quoted value is consumed by
            // the inner loop below.
            if (line[i] == '}') {
                good = true;
                ++i;
                break;
            }
            size_t eq = line.find("=\"", i);
            if (eq == std::string_view::npos) break;
            std::string key(line.substr(i, eq - i));
            std::string value;
            size_t j = eq + 2;
            bool closed = false;
            for (; j < line.size(); ++j) {
                // The escaped character is taken together with its backslash, so an escaped quote
                // does not end the value. \n gives a line end, and any other escaped character
                // stands for itself.
                if (line[j] == '\\' && j + 1 < line.size()) {
                    char e = line[++j];
                    value += e == 'n' ? '\n' : e;
                } else if (line[j] == '"') {
                    closed = true;
                    ++j;
                    break;
                } else {
                    value += line[j];
                }
            }
            // The line broke off inside a value. Leaving good false drops the whole sample, even
            // when its name was already read.
            if (!closed) break;
            if (key == "name") name = value;
            i = j;
            if (i < line.size() && line[i] == ',') ++i;
        }
        // A sample counts only with a closed label set, a relay name and the blank before its
        // value.
        if (!good || name.empty() || i >= line.size() || line[i] != ' ') continue;
        std::string rest(line.substr(i + 1));
        char* stop = nullptr;
        double v = std::strtod(rest.c_str(), &stop);
        // strtod leaves stop at the start when there is no number. NaN and infinities are dropped
        // as well, as they are no time to carry forward.
        if (stop != rest.c_str() && std::isfinite(v)) out[name] = v;
    }
    return out;
}

// Without a slash the whole path is the name. The suffix is cut only if something remains, so a
// file called just ".csv" keeps its name.
std::string inventory_name(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) name.resize(name.size() - 4);
    return name;
}

// The fraction is read from its point on, and strtod stops at the Z: "1970-01-01T00:01:00.250Z"
// gives 60.25. timegm takes the fields as UTC whatever the local time zone; mktime would shift
// them.
double utc_seconds(const std::string& time) {
    tm t{};
    const char* rest = strptime(time.c_str(), "%Y-%m-%dT%H:%M:%S", &t);
    if (!rest) return 0;
    double fraction = 0;
    if (*rest == '.') fraction = std::strtod(rest, nullptr);
    return double(timegm(&t)) + fraction;
}

// Each relay gets an up sample; drift, changes, measurements and duration come only from relays
// that are done. If the two lists differ in length, the surplus of the longer one is passed over.
std::string fleet_metrics(const FleetMetrics& m, const std::vector<FleetRelay>& relays,
                          const std::vector<RelayResult>& results, size_t bad_rows) {
    Family up{"telvara_relay_up", "gauge", "Whether the relay answered in the fleet's last run (1) or not (0).", {}};
    Family info{"telvara_relay_info", "gauge", "The model the relay reported, as a label; always 1.", {}};
    Family drift{"telvara_relay_drift_items",
                 "gauge",
                 "Items of the relay that differ from its baseline in the last check.",
                 {}};
    Family changed{
        "telvara_relay_changed_items", "gauge", "Items of the relay that changed since the previous backup.", {}};
    Family good{GOOD_READ, "gauge", "UTC time of the relay's last complete read.", {}};
    Family took{"telvara_relay_work_duration_seconds", "gauge", "How long the relay's work took in the last run.", {}};
    Family measure{"telvara_measurement",
                   "gauge",
                   "A measurement of the relay, in the unit its label names, with its item and label.",
                   {}};
    Family run{"telvara_fleet_run_timestamp_seconds", "gauge", "UTC time the fleet's run ended.", {}};
    Family count{
        "telvara_fleet_relays", "gauge", "Relays of the inventory by what became of them in the last run.", {}};
    Family bad{"telvara_fleet_bad_rows", "gauge", "Rows of the inventory that could not be used.", {}};

    std::string run_labels =
        "command=\"" + metric_label_value(m.command) + "\",inventory=\"" + metric_label_value(m.inventory) + "\"";
    // Seeded with zeros so that these results are reported even when no relay came to them;
    // otherwise a series would vanish instead of falling to 0. Any other result adds its own
    // entry.
    std::map<std::string, size_t> by_result = {{"done", 0}, {"failed", 0}, {"not done", 0}};
    for (size_t i = 0; i < relays.size() && i < results.size(); ++i) {
        const FleetRelay& relay = relays[i];
        const RelayResult& r = results[i];
        std::string labels = relay_labels(m.command, m.inventory, relay);
        bool done = r.result == "done";
        ++by_result[r.result];
        up.samples.push_back("{" + labels + "} " + (done ? "1" : "0"));
        if (!r.model.empty())
            info.samples.push_back("{" + labels + ",model=\"" + metric_label_value(r.model) + "\"} 1");
        // This run's read, else the last good one it had in a monitor, else the earlier file's.
        std::optional<double> read;
        // 0 means that the time could not be read; passing it on would report a last good read in
        // 1970.
        if (done && utc_seconds(r.read_at) != 0) read = utc_seconds(r.read_at);
        // contains comes before each [] because detail is const here, and [] on a const object
        // requires the key to exist.
        if (!read && r.detail.contains("good") && r.detail["good"].is_string() &&
            utc_seconds(r.detail["good"].get<std::string>()) != 0)
            read = utc_seconds(r.detail["good"].get<std::string>());
        // The carried time is matched by relay name, so a relay renamed in the inventory starts
        // without one. With no time from any source the sample is left out.
        if (!read) {
            auto it = m.good_reads.find(relay.name);
            if (it != m.good_reads.end()) read = it->second;
        }
        if (read) good.samples.push_back("{" + labels + "} " + number(*read));
        // A relay that is not done gets no sample below, rather than a 0 that would read as no
        // drift or no changes.
        if (!done) continue;
        took.samples.push_back("{" + labels + "} " + number(r.seconds));
        // An empty array still gives a sample of 0: the relay was checked and nothing differed.
        if (r.detail.contains("drift") && r.detail["drift"].is_array())
            drift.samples.push_back("{" + labels + "} " + std::to_string(r.detail["drift"].size()));
        if (r.detail.contains("changes") && r.detail["changes"].is_array())
            changed.samples.push_back("{" + labels + "} " + std::to_string(r.detail["changes"].size()));
        if (r.detail.contains("values") && r.detail["values"].is_array()) {
            std::string group = r.detail.value("group", "");
            for (const auto& item : r.detail["values"]) {
                // Text values have no place in a gauge and are skipped; influx_lines does carry
                // them.
                if (!item.contains("value") || !item["value"].is_number()) continue;
                // Group "R" with index 3 gives "R.3". It keeps apart items whose label is the same
                // within a group.
                std::string code = group + "." + std::to_string(item.value("index", 0));
                measure.samples.push_back(
                    "{" + labels + ",group=\"" + metric_label_value(group) + "\",item=\"" + metric_label_value(code) +
                    "\",label=\"" + metric_label_value(item.value("label", "")) + "\",unit=\"" +
                    metric_label_value(item.value("unit", "")) + "\"} " + number(item["value"].get<double>()));
            }
        }
    }
    run.samples.push_back("{" + run_labels + "} " + number(m.now));
    for (const auto& [result, n] : by_result)
        count.samples.push_back("{" + run_labels + ",result=\"" + metric_label_value(result) + "\"} " +
                                std::to_string(n));
    bad.samples.push_back("{" + run_labels + "} " + std::to_string(bad_rows));

    std::string out;
    for (const Family* f : {&up, &info, &drift, &changed, &good, &took, &measure, &run, &count, &bad}) {
        // A family without samples gets no HELP or TYPE either, so a backup's text does not
        // mention drift, for example.
        if (f->samples.empty()) continue;
        out += "# HELP " + f->name + " " + f->help + "\n# TYPE " + f->name + " " + f->type + "\n";
        for (const std::string& s : f->samples) out += f->name + s + "\n";
    }
    return out;
}

// The lines are joined by line ends, with none after the last, so the caller must end the text
// itself. All of them carry the same stamp, as they belong to one read.
std::string influx_lines(const std::string& inventory, const FleetRelay& relay, const std::string& model,
                         const std::string& group, const nlohmann::ordered_json& values, double time) {
    std::string tags = influx_relay_tags(inventory, relay);
    std::string stamp = nanoseconds(time);
    std::string out = "telvara_relay," + tags + ",model=" + influx_tag(model) + " up=1i " + stamp;
    for (const auto& item : values) {
        if (!item.contains("value")) continue;
        const auto& v = item["value"];
        // Numbers and texts go to different fields because InfluxDB holds a field to one type and
        // rejects points that conflict with it. Items of other types, such as null, give no line.
        std::string field;
        if (v.is_number())
            field = "value=" + number(v.get<double>());
        else if (v.is_string())
            field = "text=" + influx_string(v.get<std::string>());
        else
            continue;
        std::string code = group + "." + std::to_string(item.value("index", 0));
        out += "\ntelvara_measurement," + tags + ",group=" + influx_tag(group) + ",item=" + influx_tag(code) +
               ",label=" + influx_tag(item.value("label", "")) + ",unit=" + influx_tag(item.value("unit", "")) + " " +
               field + " " + stamp;
    }
    return out;
}

// The reason is a string field, not a tag, so varying messages do not each open a new series. Like
// influx_lines, it leaves off the final line end.
std::string influx_failure(const std::string& inventory, const FleetRelay& relay, const std::string& reason,
                           double time) {
    return "telvara_relay," + influx_relay_tags(inventory, relay) + " up=0i,reason=" + influx_string(reason) + " " +
           nanoseconds(time);
}

}  // namespace cli
