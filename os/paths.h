#pragma once
// Paths as the system names them: '\' separators, names blind to case as on a DOS disk.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// Turns '\' into '/'.
std::string unix_path(std::string_view dos_path);

// The path of an existing file or directory for a path written in the system's form. When the
// path does not exist as written, each component is looked up case-insensitively in its
// directory (first match in directory order). A component that is not found stays as written,
// so the result names the file to create when nothing matches.
std::string resolve_path(std::string_view dos_path);

// fopen of a path in the system's form, after resolve_path. nullptr on failure (errno set).
FILE* open_file(std::string_view dos_path, const char* mode);

// True when `dos_pattern` ("ajs\*.ajs") has its directory and matches `name` case-insensitively;
// '*' matches any run of characters, '?' one character.
bool pattern_matches(std::string_view pattern, std::string_view name);

// The ordinary files (no directories, no hidden files) that match the last component of
// `dos_pattern`, in directory order, inside the directory its other components name.
std::vector<std::string> find_files(std::string_view dos_pattern);

// A file name typed by the user: refused when empty, when it begins with '.', or when it holds
// '/', '\' or a control character, so that a file stays inside its directory.
bool is_safe_file_name(std::string_view name);

// The suite directory: the parent of the current (module) directory.
std::string suite_directory();

}  // namespace os
