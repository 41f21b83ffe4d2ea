// Arbitrary bytes as a record file, loaded as the information display loads one: picked from the
// file list, read through the data-file reader and parsed into the storage of a record kind that
// has an item of every kind a record file holds (and a file-only item, an unused slot and a kind
// files do not hold), with the error windows of a short file or another model answered at once.
// Runs in a module directory of its own made from the build's data files (fuzz/run starts the
// target in the build directory).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue/records.h"
#include "fuzz/module_directory.h"
#include "kit/screen.h"
#include "records/record_files.h"
#include "records/screens/record_file_dialogs.h"
#include "text/catalog.h"

namespace {

// label, presence, kind, count, wire_size, value, from_wire, options
const InfoItemDescriptor ITEMS[] = {
    {600, 1, 1, 2, 4, nullptr, nullptr, nullptr},  // two reals
    {600, 1, 20, 1, 4, nullptr, nullptr, nullptr},  {600, 1, 2, 1, 4, nullptr, nullptr, nullptr},
    {600, 1, 3, 2, 2, nullptr, nullptr, nullptr},   {600, 1, 4, 3, 3, nullptr, nullptr, nullptr},
    {600, 1, 21, 1, 1, nullptr, nullptr, nullptr},  {600, 1, 6, 1, 1, nullptr, nullptr, nullptr},
    {600, 1, 15, 1, 1, nullptr, nullptr, nullptr},  {600, 1, 22, 1, 1, nullptr, nullptr, nullptr},
    {600, 1, 11, 2, 2, nullptr, nullptr, nullptr},  {600, 1, 12, 1, 1, nullptr, nullptr, nullptr},
    {600, 4, 19, 1, 1, nullptr, nullptr, nullptr},  // kept in files only
    {600, 0, 12, 1, 1, nullptr, nullptr, nullptr},  // an unused slot
    {600, 1, 13, 3, 3, nullptr, nullptr, nullptr},  {600, 1, 14, 4, 4, nullptr, nullptr, nullptr},
    {600, 1, 16, 7, 7, nullptr, nullptr, nullptr},  {600, 1, 23, 7, 8, nullptr, nullptr, nullptr},
    {600, 1, 8, 2, 5, nullptr, nullptr, nullptr},    // not held in files
    {600, 1, 13, 40, 3, nullptr, nullptr, nullptr},  // more elements than its bytes
};
constexpr uint16_t RECORD_SIZE = 4 + 4 + 4 + 2 + 3 + 1 + 1 + 1 + 1 + 2 + 1 + 1 + 1 + 3 + 4 + 7 + 8 + 5 + 3;
constexpr uint16_t MAX_RECORDS = 8;
uint8_t storage[RECORD_SIZE * MAX_RECORDS];

InfoRecord kind_of_every_item() {
    InfoRecord r{};
    r.variant = '*';
    r.title = 600;
    r.code = 'E';
    r.record_kind = 2;
    r.item_count = uint16_t(std::size(ITEMS));
    r.items = ITEMS;
    r.record_size = RECORD_SIZE;
    r.storage = storage;
    r.max_records = MAX_RECORDS;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every key wait answers Enter: the list's only file is picked.
    fuzz_support::enter_module_directory("records", "SUC", kit::keys::ENTER);
    FILE* f = std::fopen("SUC/FUZZ.SUC", "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    InfoRecord kind = kind_of_every_item();
    RecordFiles files;
    RelayContext relay;
    relay.relay_number = 1;
    RecordFileContext context{&files, &relay, "KVX1201A"};
    uint16_t count = load_records(context, kind).value_or(0);
    if (count > MAX_RECORDS) std::abort();
    return 0;
}
