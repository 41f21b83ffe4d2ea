/*
 * Turns paths written with backslashes and case-blind names into paths that a case-sensitive file
 * system can open, and lists or checks file names. Separators are converted first; then, unless
 * the path exists as written, it is rebuilt component by component, scanning a directory for each
 * one that is missing under its given spelling. Opening a file and listing a directory both go
 * through this lookup. Wildcard matching is separate and works on plain strings. No state is kept
 * between calls, so each one sees the disk as it is then.
 */
#include "os/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace os {
namespace {

bool exists(const std::string& p) {
    struct stat st {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // gone.
    return lstat(p.c_str(), &st) == 0;
}

// First entry of `dir` whose name equals `name` ignoring case, or "" when none.
std::string find_blind(const std::string& dir, const std::string& name) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

bool glob_match(const char* p, const char* s) {
    // Iterative wildcard match with one back-track point; case-blind.
    const char* star = nullptr;
    const char* retry = nullptr;
    while (*s) {
        if (*p == '*') {
            star = p++;
            retry = s;
        } else if (*p == '?' || (*p && std::tolower((unsigned char)*p) == std::tolower((unsigned char)*s))) {
            ++p;
            ++s;
        } else if (star) {
            // The last '*' takes one more character and the rest is tried again: "*ab" on "aab"
            // fails at the second 'a', restarts there and matches.
            p = star + 1;
            s = ++retry;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    // Only trailing stars may be left over, so "*.*" does not match a name without a dot.
    return *p == 0;
}

}  // namespace

std::string unix_path(std::string_view dos_path) {
    std::string p(dos_path);
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}

std::string resolve_path(std::string_view dos_path) {
    std::string p = unix_path(dos_path);
    if (p.empty() || exists(p)) return p;
    std::string out;
    size_t pos = 0;
    if (p[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool lost = false;  // once a component is missing, the rest stays as written
    // With AJS/x.ajs on disk, "ajs\X.AJS" becomes "AJS" after the first pass and "AJS/x.ajs" after
    // the second. Empty components from doubled or trailing slashes are dropped.
    while (pos <= p.size()) {
        size_t slash = p.find('/', pos);
        std::string comp = p.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!comp.empty()) {
            std::string dir = out.empty() ? std::string(".") : out;
            std::string candidate = (out.empty() || out.back() == '/') ? out + comp : out + "/" + comp;
            if (!lost && !exists(candidate) && comp != "." && comp != "..") {
                std::string match = find_blind(dir, comp);
                if (!match.empty())
                    candidate = (out.empty() || out.back() == '/') ? out + match : out + "/" + match;
                else
                    lost = true;
            }
            out = candidate;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return out;
}

FILE* open_file(std::string_view dos_path, const char* mode) {
    return std::fopen(resolve_path(dos_path).c_str(), mode);
}

bool pattern_matches(std::string_view pattern, std::string_view name) {
    return glob_match(std::string(pattern).c_str(), std::string(name).c_str());
}

std::vector<std::string> find_files(std::string_view dos_pattern) {
    std::string p = unix_path(dos_pattern);
    size_t slash = p.rfind('/');
    std::string dir = slash == std::string::npos ? "." : p.substr(0, slash);
    std::string mask = slash == std::string::npos ? p : p.substr(slash + 1);
    dir = resolve_path(dir);
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        std::string full = dir + "/" + e->d_name;
        // stat follows links, so a link to a regular file is listed too.
        if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (glob_match(mask.c_str(), e->d_name)) names.emplace_back(e->d_name);
    }
    closedir(d);
    return names;
}

bool is_safe_file_name(std::string_view name) {
    if (name.empty() || name[0] == '.') return false;
    // Unsigned, so that bytes from 0x80 up are not taken for negative values below 0x20.
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string suite_directory() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return "..";
    std::string cwd(buf);
    size_t slash = cwd.rfind('/');
    // A directory directly under the root has "/" as its parent; "/a/b" gives "/a".
    if (slash == std::string::npos || slash == 0) return "/";
    return cwd.substr(0, slash);
}

}  // namespace os
