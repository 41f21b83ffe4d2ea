// Arbitrary bytes as a suite's configuration file, read as telvara-config show reads one: through
// the data-file reader's first 64 bytes into the record, then every field described, with and
// without a port entry.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/config.h"
#include "config/config_text.h"
#include "fuzz/scratch_file.h"
#include "os/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string path = fuzz_support::write_scratch_file("config_text", ".cfg", data, size);
    if (path.empty()) return 0;
    os::FileBytes file = os::read_data_file_start(path, 64);
    if (!file.ok() || file.bytes.size() != 64) return 0;
    ConfigRecord record{};
    config_from_bytes(file.bytes.data(), record);
    size_t shown = 0;
    for (const std::string& entry : {std::string(), std::string(reinterpret_cast<const char*>(data), size)})
        for (const std::string& line : describe_config(record, entry)) shown += line.size();
    if (shown == 0) std::abort();  // every field has a line
    return 0;
}
