#pragma once
// What the program says of itself when it is started by hand rather than by a suite's launcher:
// `telvara --help` and `telvara --version`, only as the single argument (the launcher always
// passes two).
#include <cstdio>

// Prints the help or the version to `out` when `argument` asks for one; false otherwise.
bool print_program_usage(const char* argument, FILE* out);
