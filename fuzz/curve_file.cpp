// Arbitrary bytes as a curve file of "crv\", loaded as the curve transfer loads one: through the
// data-file reader into a curve group of the usual sizes (16-byte text, 1024-byte table) and into
// one whose items are smaller and larger than the curve needs, the table computed from the
// points and taken finished from the file; and the same bytes as a points text of the curve file
// writer. The error windows' key waits are answered at once. Runs in a module directory of its
// own made from the build's data files (fuzz/run starts the target in the build directory).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"
#include "curves/curve_file.h"
#include "curves/curve_writer.h"
#include "kit/screen.h"
#include "text/catalog.h"

namespace {

// A screen nobody looks at, whose keyboard always answers Esc.
class NullBackend : public kit::Backend {
public:
    bool colour_display() const override { return true; }
    void present(const kit::Grid&) override {}
    int read_key() override { return kit::keys::ESC; }
    bool key_waiting() override { return false; }
    void restore(bool) override {}
};

std::string made_directory;

void remove_module_directory() {
    for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP", "crv/FUZZ.CRV"})
        unlink((made_directory + "/" + name).c_str());
    rmdir((made_directory + "/crv").c_str());
    rmdir(made_directory.c_str());
}

std::string module_directory() {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) std::abort();
    std::string data = std::string(cwd) + "/suite/KVX/";
    std::string dir = "/tmp/fuzz-curves-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0755);
    made_directory = dir;
    std::atexit(remove_module_directory);
    mkdir((dir + "/crv").c_str(), 0755);
    for (const char* name : {"conexion.win", "MSJPROGI.CMP", "MSJKVXI.CMP"}) {
        std::string from = data + name;
        if (access(from.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "curve_file: %s is missing; run the target from the build directory\n", from.c_str());
            std::abort();
        }
        symlink(from.c_str(), (dir + "/" + name).c_str());
    }
    return dir;
}

// A curve group over exactly the bytes of its two items, so that the sanitizer sees any write
// beyond them.
struct FuzzGroup {
    FuzzGroup(uint16_t text_bytes, uint16_t table_bytes) : text(text_bytes), table(table_bytes) {
        items[0] = {KIND_TEXT, 1, text_bytes, text_bytes, text.data(), nullptr, nullptr, nullptr, 0, -1, 0, 0};
        items[1] = {KIND_TEXT, 1, table_bytes, table_bytes, table.data(), nullptr, nullptr, nullptr, 0, -1, 0, 0};
        record.code = 'K';
        record.item_count = 2;
        record.items = items;
        record.mask[0] = 0xC0;
    }
    std::vector<uint8_t> text, table;
    ItemDescriptor items[2] = {};
    GroupRecord record{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static NullBackend screen;
    static const std::string dir = [] {
        std::string d = module_directory();
        if (chdir(d.c_str()) != 0) std::abort();
        kit::set_backend(&screen);
        text::load_catalogs('I');
        return d;
    }();
    FILE* f = std::fopen("crv/FUZZ.CRV", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    static FuzzGroup usual(16, 1024), odd(5, 1030);
    Curves curves;
    for (const char* source : {"", "2"}) {
        curves.curve_source = source;
        load_curve_file(curves, "crv\\FUZZ.CRV", usual.record);
        load_curve_file(curves, "crv\\FUZZ.CRV", odd.record);
    }

    std::vector<CurvePlainPoint> points;
    std::string error;
    if (parse_curve_points_text(std::string_view(reinterpret_cast<const char*>(data), size), points, error) &&
        check_curve_points(points, error)) {
        CurveFileContent content;
        content.points = points;
        content.with_table = true;
        curve_file_bytes(content);
    }
    return 0;
}
