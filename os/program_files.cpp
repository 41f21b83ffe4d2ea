#include "os/program_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace os {
namespace {

// The one file every module directory holds (the Spanish program catalogue).
constexpr const char* MARK_FILE = "MSJPROGE.CMP";

bool is_data_directory(const std::string& dir) {
    struct stat st {};
    return stat((dir + "/" + MARK_FILE).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string program_directory() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash == 0 ? 1 : slash);
}

std::string installed_data_directory() {
    std::string bin = program_directory();
    if (bin.empty()) return {};
    // An installed tree first; the build's own layout keeps the executables beside suite/.
    for (const std::string& dir : std::vector<std::string>{bin + "/../share/telvara/KVX", bin + "/suite/KVX"}) {
        if (!is_data_directory(dir)) continue;
        char resolved[PATH_MAX];
        return realpath(dir.c_str(), resolved) ? std::string(resolved) : dir;
    }
    return {};
}

}  // namespace os
