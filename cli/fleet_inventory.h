#pragma once
// A fleet's inventory: one CSV file with a heading, one relay a row. The columns name, port,
// speed and relay are needed; stop_bits, groups (the group codes to read, e.g. "GP") and model
// (the model the relay should report) may be given. A row that cannot be used is kept as a
// problem with its line number, and the other rows stand.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct FleetRelay {
    size_t line = 0;                  // the row's line in the inventory
    std::string name;                 // names the relay's files: letters, digits, '.', '_' and '-'
    std::string port;                 // as --port takes it: a suite's port number, a device path, tcp:HOST:PORT
    int speed = 0;                    // bit/s, 10 to 65535
    int relay = 0;                    // 1 to 255
    int stop_bits = 0;                // 1 or 2; 0 when not given (the configuration's)
    std::vector<std::string> groups;  // group codes; empty: all the model offers
    std::string model;                // the model expected; empty: any
};

struct InventoryProblem {
    size_t line = 0;
    std::string reason;  // program message text, in the configured language
};

struct Inventory {
    std::vector<FleetRelay> relays;
    std::vector<InventoryProblem> problems;
};

// The longest name a relay may have in an inventory.
constexpr size_t FLEET_NAME_MAX = 64;
// The largest inventory read.
constexpr size_t MAX_INVENTORY_FILE = 4 << 20;

// The inventory in `bytes`. A heading without a needed column, or with a column it does not
// know, leaves no relays and one problem on line 1. A device path that is not absolute is taken
// from the directory `base` when it is given (so that two names of one device are one line).
Inventory parse_inventory(std::string_view bytes, const std::string& base = "");

// The inventory of the file at `path` (read through the data-file reader), its device paths taken
// from `base`; `shown_name` names it in messages. Throws Failure (EXIT_FILE) when the file cannot
// be read.
Inventory read_inventory(const std::string& path, const std::string& shown_name, const std::string& base = "");

// The line a relay is on: relays of one key share one serial line and are worked one after another.
std::string line_key(const FleetRelay& relay);

}  // namespace cli
