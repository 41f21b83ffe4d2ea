// Arbitrary bytes as a message catalogue: the loader must refuse or accept them without reading
// outside the file, and every look-up of an accepted catalogue must stay inside its text area.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/scratch_file.h"
#include "text/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::write_scratch_file("catalog", ".CMP", data, size);
    if (path.empty()) return 0;
    text::MessageCatalog c;
    if (text::read_catalog(path, c) == text::CatalogLoad::ok) {
        int row, col;
        for (int n = 0; n <= int(c.highest) + 1; ++n) {
            const char* t = text::catalog_text(c, n, &row, &col);
            volatile size_t len = std::string(t).size();
            (void)len;
        }
    }
    return 0;
}
