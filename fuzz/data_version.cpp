// Arbitrary bytes as a module directory's stamp DATA.VER: the version read from it is none, or
// one to four numbers that print back as the same text (without its line end), and it compares
// as neither before nor after itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "os/data_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<unsigned> version = os::parse_version(text);
    if (version.empty()) return 0;
    if (version.size() > 4) std::abort();
    if (os::parse_version(os::version_text(version)) != version) std::abort();
    if (os::version_before(version, version)) std::abort();
    std::vector<unsigned> next = version;
    ++next.back();
    if (!os::version_before(version, next) || os::version_before(next, version)) std::abort();
    return 0;
}
