/*
 * Writes the source lines to a text file beside the database and runs build_modeldb on it,
 * throwing when the tool reports failure.
 */
#include "support/model_db.h"

#include <cstdlib>
#include <stdexcept>

#include "support/paths.h"

namespace testing_support {

void write_model_database(const std::string& path, const std::string& source) {
    write_file(path + ".txt", source);
    std::string cmd = binary("build_modeldb") + " '" + path + ".txt' '" + path + "'";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("build_modeldb failed for " + path);
}

}  // namespace testing_support
