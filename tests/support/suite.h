#pragma once
// A temporary suite directory laid out as the launcher leaves it: the configuration file in the
// suite directory, the data files in the module directory KVX/.
#include <string>

#include "config/config.h"
#include "support/paths.h"

namespace testing_support {

class TempSuite {
public:
    // Copies the built data files named in `files` (all of them when empty) into KVX/.
    TempSuite();
    const std::string& suite() const { return dir_.path(); }
    std::string module() const { return dir_ / "KVX"; }
    // Writes varodine.cfg from `record` (or `size` bytes of it).
    void write_config(const ConfigRecord& record, size_t size = 64) const;
    // A record with sensible defaults: port 1, 9600, Spanish, colour, words LEER / 1234.
    static ConfigRecord default_config();
    void remove(const std::string& module_file) const;

private:
    TempDir dir_;
};

}  // namespace testing_support
