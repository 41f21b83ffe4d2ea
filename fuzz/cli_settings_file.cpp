// Arbitrary bytes as a settings file telvara-cli reads (show, diff, write, a fleet's baseline),
// through the data-file reader, against the model database and catalogues of the build's module
// directory, then shown in every format with every value checked by its rule: every input ends
// in a document of the groups it holds whole or a refusal, never a fault.
#include <cstdint>
#include <string>

#include "cli/environment.h"
#include "cli/settings_document.h"
#include "fuzz/cli_environment.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cli::Environment& env = fuzz_support::cli_environment("fuzz_cli_settings_file");
    std::string path = fuzz_support::write_scratch_file("cli_settings_file", ".AJS", data, size);
    if (path.empty()) return 0;
    try {
        cli::SettingsDocument doc = cli::load_settings(env, path, "input");
        cli::settings_text(doc);
        cli::settings_json(doc).dump();
        cli::settings_csv(doc);
        cli::rule_fault_lines(doc);
    } catch (const cli::Failure&) {}
    return 0;
}
