// telvara-cli: the relay's settings, measurements and records from a shell, a script or a
// scheduler, through the same line engine, catalogue, value rules, model database and settings
// files as the screens. Exit statuses: 0 done or equal, 1 differences or a write that did not
// verify, 2 usage, 3 the line or the relay failed, 4 refused, 5 a file that cannot be used, 6 a
// read that is not complete, 8 the journal cannot be written (nothing sent), 130 ended by Ctrl+C;
// a fleet check 4 for drift and failures together.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/environment.h"
#include "telvara_version.h"

namespace {

// The options every subcommand takes, before its name.
void add_common_options(CLI::App& app, cli::CommonOptions& common) {
    // A later option overrides an earlier one (a script's defaults, then the operator's).
    app.add_option("--suite", common.suite,
                   "the suite directory: its configuration, COM<N> entries and module directory KVX/")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--port", common.port, "a port number of the suite, a device path (/dev/ttyUSB0) or tcp:HOST:PORT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--speed", common.speed,
                   "line speed in bit/s, 10 to 65535 as the configuration holds it (default: the configuration's)")
        ->check(CLI::Range(10, 65535))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--stop-bits", common.stop_bits, "1 or 2 (default: the configuration's)")
        ->check(CLI::IsMember({1, 2}))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--relay", common.relay, "the relay number (1 to 255)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--language", common.language, "E Spanish, I English (default: the configuration's)")
        ->check(CLI::IsMember({"E", "I", "C"}))
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--access-word-file", common.access_word_file,
                   "a file whose first line is the full access word (else TELVARA_ACCESS_WORD)")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option("--trace", common.trace, "write every frame and event of the line to FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    auto* quiet = app.add_flag("--quiet,-q", common.quiet, "say only what went wrong, besides the data asked for");
    app.add_flag("--verbose,-v", common.verbose,
                 "also say which line and relay each command works on, and each relay's time")
        ->excludes(quiet);
}

// Every subcommand; `run` is set to that of the one the command line chooses.
void add_subcommands(CLI::App& app, cli::CommonOptions& common, cli::Runner& run) {
    using namespace cli;
    add_identify(app, common, run);
    add_read(app, common, run);
    add_show(app, common, run);
    add_import(app, common, run);
    add_diff(app, common, run);
    add_write(app, common, run);
    add_monitor(app, common, run);
    add_records(app, common, run);
    add_fleet(app, common, run);
    add_journal(app, common, run);
    add_sheet(app, common, run);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cli;
    CLI::App app{"telvara-cli: identify, read, write, compare, export and watch a KVX relay from a shell",
                 "telvara-cli"};
    app.set_version_flag("--version", std::string("telvara-cli ") + TELVARA_VERSION);
    app.require_subcommand(1);
    app.fallthrough();
    CommonOptions common;
    add_common_options(app, common);
    Runner run;
    add_subcommands(app, common, run);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status == 0 ? 0 : EXIT_USAGE;
    }
    Environment env;
    try {
        prepare(env, common);
        int status = run ? run(env) : EXIT_USAGE;
        // The work was done, but the trace asked for was not written whole.
        return status == EXIT_DONE && env.trace_failed ? EXIT_FILE : status;
    } catch (const Failure& caught) {
        // Whatever an exchange that Ctrl+C ended made of it, it is told as an interrupt.
        Failure f = caught.status != EXIT_INTERRUPTED && interrupted() ? interruption() : caught;
        std::fflush(stdout);
        std::fprintf(stderr, "telvara-cli: %s\n", f.message.c_str());
        return f.status;
    }
}
