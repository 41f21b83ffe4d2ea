#pragma once
// The version of a module directory's data files (catalogues, window library, model database):
// the stamp DATA.VER beside them, one line with the version of the package they came with
// ("3.0.0"), which telvara-config copies into a suite with the files. The program compares a
// suite's data files with those installed with it, to say when the suite's are older.
#include <string>
#include <string_view>
#include <vector>

namespace os {

constexpr const char* DATA_VERSION_FILE = "DATA.VER";

// The numbers of a version text: one to four whole numbers joined by '.', with an optional line
// end after them; empty for anything else (a number above 99999 included).
std::vector<unsigned> parse_version(std::string_view text);

// The version the stamp of `module_dir` names; empty when it has none or one that is not a version.
std::vector<unsigned> data_version(const std::string& module_dir);

// A version as "3.0.0"; "" for an empty one.
std::string version_text(const std::vector<unsigned>& version);

// Whether `a` comes before `b` (a missing number counts as 0: 3.0 and 3.0.0 are the same).
bool version_before(const std::vector<unsigned>& a, const std::vector<unsigned>& b);

// The suite's data files against those installed with the program.
struct DataFilesAge {
    bool older = false;                      // the suite's are older than the installed ones
    std::vector<unsigned> suite, installed;  // the two stamps (empty: none)
};

// The suite's data files (in `module_dir`) are older when its stamp is missing or comes before
// the installed one, and a file of the installed ones is there with other bytes. The same
// directory, or none installed, is never older.
DataFilesAge compare_data_files(const std::string& module_dir, const std::string& installed_dir);

}  // namespace os
