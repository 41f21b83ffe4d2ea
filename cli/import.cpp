// import: a settings file from JSON or CSV, every value checked by the value rules.
#include <cstdio>

#include "cli/commands.h"

namespace cli {

namespace {

struct Import {
    std::string format = "json";
    std::string in;
    std::string out;
    std::string model;
};

}  // namespace

void add_import(CLI::App& app, CommonOptions&, Runner& run) {
    // Held by shared_ptr because both lambdas outlive this function: parsing fills the options,
    // and main calls the stored runner only after parsing has ended.
    auto options = std::make_shared<Import>();
    CLI::App* sub = app.add_subcommand("import", "build a settings file (.AJS) from JSON or CSV, every value checked");
    sub->add_option("--format", options->format, "json or csv")->check(formats({"json", "csv"}));
    sub->add_option("in", options->in, "the JSON or CSV file")->required();
    sub->add_option("--out", options->out, "the settings file to write")->required();
    sub->add_option("--model", options->model, "the model (default: the one the file names)");
    sub->callback([&run, options] {
        // Parsing only chooses the work; main runs it once the environment is prepared.
        run = [options](Environment& env) {
            std::vector<std::string> notes;
            SettingsDocument doc =
                import_file(env, options->format, user_path(env, options->in), options->in, options->model, &notes);
            // Reached only when the import succeeded, since import_file throws on a refused value.
            // The notes go to stderr, which leaves standard output empty. No settings file has
            // been written yet at this point.
            for (const std::string& n : notes) std::fprintf(stderr, "telvara-cli: %s\n", shown(n).c_str());
            save_settings(doc, user_path(env, options->out), options->out);
            return EXIT_DONE;
        };
    });
}

}  // namespace cli
