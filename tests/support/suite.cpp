/*
 * Fills a scratch directory with copies of the built data files and an empty "ajs" directory; the
 * configuration file is there only after write_config().
 */
#include "support/suite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace testing_support {

TempSuite::TempSuite() {
    mkdir(module().c_str(), 0755);
    namespace fs = std::filesystem;
    // Copies, so that a test can remove() or change a file without touching the build's own.
    for (const auto& e : fs::directory_iterator(build_dir() + "/suite/KVX"))
        if (e.is_regular_file()) fs::copy_file(e.path(), module() + "/" + e.path().filename().string());
    mkdir((module() + "/ajs").c_str(), 0755);
}

ConfigRecord TempSuite::default_config() {
    ConfigRecord c{};
    std::strcpy(c.read_word, "LEER");
    std::strcpy(c.full_word, "1234");
    c.language = 'E';
    c.port_number = 1;
    c.line_speed = 9600;
    c.stop_bits = 1;
    c.display_kind = 'C';
    return c;
}

void TempSuite::write_config(const ConfigRecord& record, size_t size) const {
    // `size` may be at most 64, the length of this buffer; a smaller one leaves a truncated file.
    uint8_t bytes[64];
    config_to_bytes(record, bytes);
    write_file(dir_ / "varodine.cfg", std::string(reinterpret_cast<char*>(bytes), size));
}

void TempSuite::remove(const std::string& module_file) const { unlink((module() + "/" + module_file).c_str()); }

}  // namespace testing_support
