#pragma once
// Model databases made for a test with the project's own builder.
#include <string>

namespace testing_support {

// Writes `path` (a dBASE file) from the lines of `source` ("MODELO NOMBRE TIPO NORDEN MSELEC").
void write_model_database(const std::string& path, const std::string& source);

}  // namespace testing_support
