// import: a settings file from JSON or CSV, every value checked by the value rules.
#include <cstdio>

#include "cli/commands.h"

namespace cli {

// The document is complete before the output path is used, so a failure thrown while importing
// leaves an existing settings file as it was.
int run_import(Environment& env, const ImportOptions& o) {
    std::vector<std::string> notes;
    SettingsDocument doc = import_file(env, o.format, user_path(env, o.in), o.in, o.model, &notes);
    // Notes go to the error output, before the save, so they are seen even when saving then fails.
    for (const std::string& n : notes) std::fprintf(stderr, "telvara-cli: %s\n", shown(n).c_str());
    save_settings(doc, user_path(env, o.out), o.out);
    return EXIT_DONE;
}

void add_import(CLI::App& app, CommonOptions&, Runner& run) {
    // Shared ownership: the parser writes into these fields after this function has returned, and
    // the lambda's copy keeps them alive until the command runs.
    auto options = std::make_shared<ImportOptions>();
    CLI::App* sub = app.add_subcommand("import", "build a settings file (.AJS) from JSON or CSV, every value checked");
    sub->add_option("--format", options->format, "json or csv")->check(formats({"json", "csv"}));
    sub->add_option("in", options->in, "the JSON or CSV file")->required();
    sub->add_option("--out", options->out, "the settings file to write")->required();
    sub->add_option("--model", options->model, "the model (default: the one the file names)");
    run_when_chosen(sub, run, [options](Environment& env) { return run_import(env, *options); });
}

}  // namespace cli
