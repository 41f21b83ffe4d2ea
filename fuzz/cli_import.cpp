// Arbitrary bytes as the JSON or CSV file telvara-cli's import reads (the first byte chooses the
// format), through the data-file reader, against the model database and catalogues of the
// build's module directory: every input ends in a settings document or a refusal, never a fault.
#include <cstdint>
#include <string>

#include "cli/environment.h"
#include "cli/settings_document.h"
#include "fuzz/cli_environment.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cli::Environment& env = fuzz_support::cli_environment("fuzz_cli_import");
    if (size == 0) return 0;
    const char* format = (data[0] & 1) ? "csv" : "json";
    std::string path =
        fuzz_support::write_scratch_file("cli_import", (data[0] & 1) ? ".csv" : ".json", data + 1, size - 1);
    if (path.empty()) return 0;
    std::vector<std::string> notes;
    try {
        cli::SettingsDocument doc =
            cli::import_file(env, format, path, "input", (data[0] & 2) ? "KVX1201A" : "", &notes);
        cli::settings_json(doc);
        cli::settings_csv(doc);
    } catch (const cli::Failure&) {}
    return 0;
}
