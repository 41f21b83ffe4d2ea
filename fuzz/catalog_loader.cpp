// Arbitrary bytes as a message catalogue: the loader must refuse or accept them without reading
// outside the file, and every look-up of an accepted catalogue must stay inside its text area.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "text/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz-catalog-" + std::to_string(getpid()) + ".CMP";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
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
