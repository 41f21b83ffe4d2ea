#pragma once
// Where the running program's own files are: found from the executable's place, never from the
// environment, so that an installed tree works wherever it was unpacked.
#include <string>

namespace os {

// The directory that holds the running executable (from /proc/self/exe); "" when the system
// does not say.
std::string program_directory();

// The data files of the module directory (catalogues, window library, model database) that come
// with this program: <bin>/../share/telvara/KVX for an installed tree, <build>/suite/KVX for a
// program run from its build directory. "" when neither holds the program catalogue.
std::string installed_data_directory();

}  // namespace os
