/*
 * Turns CSV text into a list of relays, with each refused row kept beside them as a problem. The
 * file reader hands its bytes to the parser, which drops comment rows, takes the first row left as
 * the heading and maps column names to positions, so columns may stand in any order. A fault in
 * the heading ends the parse with no relays, while a fault in a later row costs only that row.
 * Duplicates are judged by name and by relay number on a line, the line being settled by resolving
 * device paths.
 */
#include "cli/fleet_inventory.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <set>

#include "cli/csv.h"
#include "cli/environment.h"
#include "link/port_spec.h"
#include "message_names.h"
#include "os/data_file.h"

namespace cli {

namespace {

const char* const NEEDED[] = {"name", "port", "speed", "relay"};
const char* const OPTIONAL[] = {"stop_bits", "groups", "model"};

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A whole decimal number within [low, high]; false for anything else.
bool number_in(const std::string& text, int low, int high, int& out) {
    // Digits only, so a sign or inner blank is refused. Nine digits at most keep the value (up to
    // 999999999) within an int before the range is checked.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    out = int(v);
    return true;
}

// Refusing a leading '.' or '-' also rules out "." and "..", which matters because the name
// becomes part of file names.
bool good_name(const std::string& name) {
    if (name.empty() || name.size() > FLEET_NAME_MAX || name[0] == '.' || name[0] == '-') return false;
    for (unsigned char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

Inventory parse_inventory(std::string_view bytes, const std::string& base) {
    Inventory inv;
    std::vector<CsvRow> rows = csv_numbered_rows(bytes);
    // Lines that begin with '#' are comments.
    std::erase_if(rows, [](const CsvRow& r) { return !r.fields.empty() && trimmed(r.fields[0]).rfind('#', 0) == 0; });
    if (rows.empty()) {
        inv.problems.push_back({1, message(msg::FLEET_COLUMN_MISSING) + ": name,port,speed,relay"});
        return inv;
    }
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < rows[0].fields.size(); ++i) {
        std::string name = trimmed(rows[0].fields[i]);
        bool known = false;
        for (const char* n : NEEDED) known |= name == n;
        for (const char* n : OPTIONAL) known |= name == n;
        // A column given twice is refused like an unknown one, since the map could hold only one
        // of its positions. An empty heading cell is unknown too.
        if (!known || column.count(name)) {
            inv.problems.push_back({rows[0].line, message(msg::FLEET_COLUMN_UNKNOWN) + ": " + shown(name)});
            return inv;
        }
        column[name] = i;
    }
    for (const char* n : NEEDED)
        if (!column.count(n)) {
            inv.problems.push_back({rows[0].line, message(msg::FLEET_COLUMN_MISSING) + ": " + n});
            return inv;
        }

    // Both sets hold accepted rows only, so a refused row does not block a later one with the same
    // name or relay number.
    std::set<std::string> names;
    std::set<std::pair<std::string, int>> relays_on_lines;
    for (size_t r = 1; r < rows.size(); ++r) {
        const CsvRow& row = rows[r];
        // A column not in the heading and a row too short to reach it both read as empty.
        auto cell = [&](const char* name) {
            auto it = column.find(name);
            return it != column.end() && it->second < row.fields.size() ? trimmed(row.fields[it->second])
                                                                        : std::string();
        };
        FleetRelay relay;
        relay.line = row.line;
        relay.name = cell("name");
        // With base "/srv/dev", "line1" becomes "/srv/dev/line1". This must come before line_key,
        // which resolves absolute paths only.
        relay.port = cell("port");
        // A suite's port number and a device server's address are no paths.
        if (!base.empty() && !relay.port.empty() && relay.port[0] != '/' && !serial::is_tcp_spec(relay.port) &&
            relay.port.find_first_not_of("0123456789") != std::string::npos)
            relay.port = base + "/" + relay.port;
        relay.model = cell("model");
        // The first check that fails gives the row's only reason. Empty stop bits skip their check
        // and leave the 0 that means not given.
        std::string why;
        if (!good_name(relay.name))
            why = message(msg::FLEET_BAD_NAME) + ": " + shown(relay.name);
        else if (names.count(relay.name))
            why = message(msg::FLEET_NAME_TWICE) + ": " + shown(relay.name);
        else if (relay.port.empty())
            why = message(msg::FLEET_NO_PORT);
        else if (!number_in(cell("speed"), 10, 65535, relay.speed))
            why = message(msg::FLEET_BAD_SPEED) + ": " + shown(cell("speed"));
        else if (!number_in(cell("relay"), 1, 255, relay.relay))
            why = message(msg::FLEET_BAD_RELAY) + ": " + shown(cell("relay"));
        else if (!cell("stop_bits").empty() && !number_in(cell("stop_bits"), 1, 2, relay.stop_bits))
            why = message(msg::FLEET_BAD_STOP_BITS) + ": " + shown(cell("stop_bits"));
        else if (relay.model.size() > 15)
            why = message(msg::FLEET_BAD_MODEL) + ": " + shown(relay.model);
        // Each letter is a group of its own and blanks between are skipped: "g p" gives "G" and
        // "P".
        if (why.empty()) {
            std::string codes = upper(cell("groups"));
            for (char c : codes) {
                if (c == ' ') continue;
                if (c < 'A' || c > 'Z') {
                    why = message(msg::FLEET_BAD_GROUPS) + ": " + shown(cell("groups"));
                    break;
                }
                relay.groups.push_back(std::string(1, c));
            }
        }
        // The insert is both test and record, and runs only for a row that is good so far. The
        // same relay number on another line is no duplicate.
        if (why.empty() && !relays_on_lines.insert({line_key(relay), relay.relay}).second)
            why = message(msg::FLEET_RELAY_TWICE) + ": " + std::to_string(relay.relay);
        if (!why.empty()) {
            inv.problems.push_back({row.line, why});
            continue;
        }
        // The name is copied before the relay is moved from.
        names.insert(relay.name);
        inv.relays.push_back(std::move(relay));
    }
    return inv;
}

Inventory read_inventory(const std::string& path, const std::string& shown_name, const std::string& base) {
    os::FileBytes file = os::read_data_file(path, MAX_INVENTORY_FILE);
    if (!file.ok())
        throw Failure{EXIT_FILE, shown(shown_name) + ": " + os::file_fault_text(file.fault, file.system_error)};
    // The view borrows the file's bytes, which outlive the call; the inventory returned holds
    // strings of its own.
    return parse_inventory(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()), base);
}

std::string line_key(const FleetRelay& relay) {
    // A device is the same line under any of its names.
    if (!relay.port.empty() && relay.port[0] == '/') {
        char real[PATH_MAX];
        // A path that cannot be resolved, such as a device not present, falls back to its text, so
        // two names of it then count as two lines.
        if (realpath(relay.port.c_str(), real)) return real;
    }
    return relay.port;
}

}  // namespace cli
