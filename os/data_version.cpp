/*
 * Decides whether a suite's data files are older than the installed ones, first by version stamp
 * and then by content. Stamps are parsed into number lists, where an empty list stands for a
 * missing, unreadable or malformed stamp alike. The comparison reads both stamps, stops early when
 * the suite's is present and not behind, and otherwise looks for one shared file whose bytes
 * differ. Nothing is kept between calls.
 */
#include "os/data_version.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "os/data_file.h"

namespace os {
namespace {

// The longest stamp read: one short line.
constexpr size_t STAMP_MAX = 64;
constexpr size_t MAX_NUMBERS = 4;
constexpr unsigned MAX_NUMBER = 99999;
// The largest data file compared (the catalogues and the model database are far smaller).
constexpr size_t DATA_FILE_MAX = 16 << 20;

// Device and inode are compared, so two spellings of a path or a symbolic link count as one
// directory; a failed stat gives false.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

std::vector<unsigned> parse_version(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    std::vector<unsigned> numbers;
    unsigned value = 0;
    bool digits = false;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The pass one beyond the end closes the last number just as a dot does; the size test
        // must come first, before text[i] is read.
        if (i == text.size() || text[i] == '.') {
            // No digits since the last dot rejects "", "3." and "3..0"; a fifth number is rejected
            // too.
            if (!digits || numbers.size() == MAX_NUMBERS) return {};
            numbers.push_back(value);
            value = 0;
            digits = false;
        } else if (text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + unsigned(text[i] - '0');
            // Checked after each digit, so value stays below 1000000 and cannot wrap.
            if (value > MAX_NUMBER) return {};
            digits = true;
        } else {
            return {};
        }
    }
    return numbers;
}

std::vector<unsigned> data_version(const std::string& module_dir) {
    FileBytes stamp = read_data_file(module_dir + "/" + DATA_VERSION_FILE, STAMP_MAX);
    if (!stamp.ok()) return {};
    return parse_version(std::string_view(reinterpret_cast<const char*>(stamp.bytes.data()), stamp.bytes.size()));
}

std::string version_text(const std::vector<unsigned>& version) {
    std::string text;
    for (unsigned n : version) text += (text.empty() ? "" : ".") + std::to_string(n);
    return text;
}

bool version_before(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // {3, 0} against {3, 0, 1} ties twice, then 0 < 1 gives true.
        unsigned x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y;
    }
    return false;
}

DataFilesAge compare_data_files(const std::string& module_dir, const std::string& installed_dir) {
    DataFilesAge age;
    if (installed_dir.empty() || same_file(module_dir, installed_dir)) return age;
    age.suite = data_version(module_dir);
    age.installed = data_version(installed_dir);
    // An empty suite stamp goes on to the byte comparison, even when the installed stamp is empty
    // too.
    if (!age.suite.empty() && !version_before(age.suite, age.installed)) return age;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(installed_dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        if (name == DATA_VERSION_FILE) continue;
        FileBytes ours = read_data_file(module_dir + "/" + name, DATA_FILE_MAX);
        if (!ours.ok()) continue;  // a file the suite lacks is said where it is needed
        FileBytes theirs = read_data_file(e.path().string(), DATA_FILE_MAX);
        if (theirs.ok() && theirs.bytes != ours.bytes) {
            age.older = true;
            break;
        }
    }
    return age;
}

}  // namespace os
