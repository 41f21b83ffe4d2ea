#pragma once
// Where the build put the program, the tools and the data files, and scratch directories.
#include <string>

namespace testing_support {

std::string build_dir();
std::string source_dir();
// The built data files (catalogues, window library, model database) of the module directory.
std::string data_file(const std::string& name);
// A path in the build directory's bin/tool area: the program, the simulator or a tool.
std::string binary(const std::string& name);
// The path of a test probe of the build (tests/probes/: term_probe, kit_demo).
std::string probe(const std::string& name);

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Changes the current directory for the life of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::string& dir);
    ~ChangeDir();

private:
    std::string old_;
};

// Writes `bytes` to `path` (creating or replacing it).
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

}  // namespace testing_support
