/*
 * Locates build outputs from paths fixed at compile time, and gives tests scratch directories, a
 * scoped change of directory and whole-file reads and writes. Setup and write failures throw,
 * while the destructors let errors pass.
 */
#include "support/paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

std::string build_dir() { return TELVARA_BUILD_DIR; }
std::string source_dir() { return TELVARA_SOURCE_DIR; }
std::string data_file(const std::string& name) { return build_dir() + "/suite/KVX/" + name; }
std::string binary(const std::string& name) { return build_dir() + "/" + name; }

std::string probe(const std::string& name) { return build_dir() + "/tests/probes/" + name; }

TempDir::TempDir() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/telvara-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ChangeDir::ChangeDir(const std::string& dir) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) old_ = buf;
    if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir " + dir);
}
ChangeDir::~ChangeDir() {
    // A destructor must not throw, so a failed return is ignored; old_ is empty if getcwd failed.
    if (!old_.empty() && chdir(old_.c_str()) != 0) {}
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace testing_support
