// Arbitrary bytes as an earlier metrics file of a fleet, through the data-file reader, as the
// fleet reads it for its relays' last good reads: never a fault; every read taken is finite and
// belongs to a named relay, and the metrics written with those reads give the same reads back.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/metrics.h"
#include "fuzz/scratch_file.h"
#include "os/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz_support::write_scratch_file("cli_metrics", ".prom", data, size);
    if (path.empty()) return 0;
    os::FileBytes file = os::read_data_file(path, 1 << 20);
    if (!file.ok()) return 0;
    auto reads =
        cli::previous_good_reads(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    std::vector<cli::FleetRelay> relays;
    std::vector<cli::RelayResult> results;
    for (const auto& [name, value] : reads) {
        if (name.empty() || !std::isfinite(value)) std::abort();
        cli::FleetRelay r;
        r.name = name;
        r.port = name;
        r.relay = 1;
        relays.push_back(r);
        cli::RelayResult failed;
        failed.name = name;
        failed.result = "failed";
        results.push_back(failed);
    }
    cli::FleetMetrics m;
    m.command = "check";
    m.inventory = "fuzz";
    m.good_reads = reads;
    if (cli::previous_good_reads(cli::fleet_metrics(m, relays, results, 0)) != reads) std::abort();
    return 0;
}
