#pragma once
// The program the whole-process benchmarks run: the build's own, or the one TELVARA_BENCH_PROGRAM
// names (another build, to compare two on the same machine at the same time).
#include <cstdlib>
#include <string>

namespace bench_support {

inline std::string program_binary() {
    const char* other = std::getenv("TELVARA_BENCH_PROGRAM");
    return other && *other ? other : std::string(TELVARA_BUILD_DIR) + "/telvara";
}

}  // namespace bench_support
