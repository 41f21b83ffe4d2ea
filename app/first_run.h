#pragma once
// The program runs in the module directory of a suite. Started anywhere else (often the first try
// after installing the package) it says what is missing there and how to lay out a suite, before
// it takes the terminal; in a suite whose data files are older than those installed with it, it
// says so once the screen stands.
#include <string>
#include <vector>

// The status of a start where there is no suite (the README lists every status of the program).
constexpr int EXIT_NO_SUITE = 5;

// Empty in a directory that holds any of the module directory's data files. Elsewhere, the lines
// that say what is missing and how to make a suite, for the error output: in the language of the
// configuration one directory up (English without one), from the catalogue installed with the
// program (or in English, with the hint to reinstall, when there is none).
std::vector<std::string> missing_suite_lines();

// The notice, after a key, that the data files of the module directory (the current one) are
// older than those installed with the program, with how to bring them up to date, in `language`
// from the installed catalogue; nothing when they are not.
void tell_older_data_files(char language);
