// Arbitrary bytes as the model database, read through the program's reader as model selection
// reads it: through the data-file check and the header check, then fields by name, every record
// in order from the checked bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/scratch_file.h"
#include "model/model_database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_support::write_scratch_file("model", ".DBF", data, size);
    if (path.empty()) return 0;
    ModelDatabase db;
    if (db.open(path) != DatabaseOpen::ok) return 0;
    int fields[5] = {db.field("MODELO"), db.field("NOMBRE"), db.field("TIPO"), db.field("NORDEN"), db.field("MSELEC")};
    size_t total = 0;
    for (db.go_first(); !db.at_end(); db.skip())
        for (int k : fields) total += db.text(k).size() + size_t(db.integer(k) & 1) + size_t(db.first_char(k) != 0);
    volatile size_t sink = total;
    (void)sink;
    return 0;
}
