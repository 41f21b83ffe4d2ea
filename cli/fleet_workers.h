#pragma once
// How many lines a fleet works at once, and which relays share a line.
//
// Every line has a worker process of its own while it is worked; the fleet holds one descriptor
// for each (two while one is made), so the workers at once are capped by the descriptors the
// process may still open, and by the processors (sixteen a processor: a worker mostly waits for
// its line). `--jobs N` sets another cap; the lines beyond it wait for a worker to end.
//
// A line is known by what it is, however the inventory names it: a device by its real path (a
// link, a relative name, a suite's port number linking to it), a device server by its resolved
// address and TCP port (tcp:localhost:7000 and tcp:127.0.0.1:7000 are one line), a suite's port
// number by what its COM<N> entry names.
#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/environment.h"
#include "cli/fleet_inventory.h"

namespace cli {

// Adds --jobs N to the fleet command, taken before or after its subcommand.
void add_jobs_option(CLI::App* fleet, CommonOptions& common);

// The workers a fleet of `lines` lines runs at once: `asked` (--jobs) when given, else the
// default above; never more than the lines, never fewer than one.
size_t fleet_jobs(int asked, size_t lines);

// The line `relay` is on, for grouping relays by line (see above).
std::string line_identity(const FleetRelay& relay);

}  // namespace cli
