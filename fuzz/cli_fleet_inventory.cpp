// Arbitrary bytes as a fleet's inventory (CSV), through the data-file reader, with the program's
// English texts: every input ends in relays and bad rows, never a fault; every relay taken has
// the fields the fleet relies on (a name that is a plain file name, a port, numbers in range),
// and rows and problems keep the order of their lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/environment.h"
#include "cli/fleet_inventory.h"
#include "fuzz/scratch_file.h"

namespace {

void prepare_once() {
    static bool prepared = [] {
        static cli::Environment env;
        cli::CommonOptions options;
        options.language = "I";
        options.suite = TELVARA_FUZZ_SUITE;
        try {
            cli::prepare(env, options);
        } catch (const cli::Failure& f) {
            std::fprintf(stderr, "fuzz_cli_fleet_inventory: %s\n", f.message.c_str());
            std::abort();
        }
        return true;
    }();
    (void)prepared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prepare_once();
    std::string path = fuzz_support::write_scratch_file("cli_fleet_inventory", ".csv", data, size);
    if (path.empty()) return 0;
    cli::Inventory inv;
    try {
        // Relative device paths taken from a directory, as the program takes them from its start.
        inv = cli::read_inventory(path, "input", "/tmp/fuzz-fleet-base");
    } catch (const cli::Failure&) {
        return 0;
    }
    size_t last = 0;
    for (const cli::FleetRelay& r : inv.relays) {
        if (r.name.empty() || r.name.size() > cli::FLEET_NAME_MAX || r.name.find('/') != std::string::npos ||
            r.name[0] == '.' || r.port.empty() || r.speed < 10 || r.speed > 65535 || r.relay < 1 || r.relay > 255 ||
            r.stop_bits < 0 || r.stop_bits > 2 || r.line <= last)
            std::abort();
        last = r.line;
        cli::line_key(r);
    }
    last = 0;
    for (const cli::InventoryProblem& p : inv.problems) {
        if (p.line == 0 || p.line < last || p.reason.empty()) std::abort();
        last = p.line;
    }
    return 0;
}
