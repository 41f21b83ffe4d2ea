// Arbitrary bytes as a curve file of "crv\", loaded as the curve transfer loads one: through the
// data-file reader into a curve group of the usual sizes (16-byte text, 1024-byte table) and into
// one whose items are smaller and larger than the curve needs, the table computed from the
// points and taken finished from the file; and the same bytes as a points text of the curve file
// writer (and clipped to the relay's table); and read back and drawn as telvara-curve shows a
// file. The error windows' key waits are answered at once. Runs in a module directory of its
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
#include "curves/curve_limits.h"
#include "curves/curve_plot.h"
#include "curves/curve_plot_grid.h"
#include "curves/curve_plot_svg.h"
#include "curves/curve_writer.h"
#include "curves/screens/curve_load.h"
#include "fuzz/module_directory.h"
#include "kit/screen.h"
#include "text/catalog.h"

namespace {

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
    fuzz_support::enter_module_directory("curves", "crv");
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

    // As telvara-curve reads a file back to show and draw it.
    Curves shown;
    if (read_curve_header(shown, data, size) == CurveRead::ok &&
        read_curve_samples(shown, data, size, 1024) == CurveRead::ok) {
        find_curve_overflow(shown, 60);
        CurvePlot plot = curve_plot_of(shown, 60);
        curve_plot_grid(plot, 80, 22, PlotCells::braille);
        curve_plot_svg(plot);
    }

    std::vector<CurvePlainPoint> points;
    std::vector<size_t> lines;
    std::string error;
    if (parse_curve_points_text(std::string_view(reinterpret_cast<const char*>(data), size), points, error, &lines) &&
        check_curve_points(points, error, &lines)) {
        CurveFileContent content;
        content.points = points;
        content.with_table = true;
        size_t clipped = 0;
        if (clip_curve_to_table(content, 60, clipped, error)) {
            CurvePlot plot = curve_plot_of(curves_of(content), 60);
            curve_plot_grid(plot, 40, 10, PlotCells::ascii);
        }
        curve_file_bytes(content);
    }
    return 0;
}
