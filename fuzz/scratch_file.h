#pragma once
// The file through which a fuzz target hands each input to a reader that opens files by name:
// /tmp/fuzz-NAME-PID.EXT, written anew for every input and removed when the run ends.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_support {

inline std::string& scratch_file_path() {
    static std::string path;
    return path;
}

// Writes `data` to the target's scratch file and gives its path; empty when it cannot be written.
inline std::string write_scratch_file(const char* name, const char* extension, const uint8_t* data, size_t size) {
    std::string& path = scratch_file_path();
    if (path.empty()) {
        path = std::string("/tmp/fuzz-") + name + "-" + std::to_string(getpid()) + extension;
        std::atexit([] { unlink(scratch_file_path().c_str()); });
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return {};
    return path;
}

}  // namespace fuzz_support
