#pragma once
// A catalogue with information record kinds, which the KVX family's has none of: the family's
// groups and commands with four record kinds added, and the model database entries that offer
// them. The simulator's `--records` serves the first three in the same layout.
//
// - "E" events (record kind 2, files SUC\*.SUC): code (a code list), date, time, current, count,
//   angle, phase, a two-letter tag, a check byte kept in files only (presence 4), an unused slot
//   and a time stamp; 31 bytes, up to 40 records, resettable after a confirmation. Forty records
//   come in five frames.
// - "F" fault reports (record kind 3, COR\*.COR): date and time, peak current, phase letter, zone
//   (the aliases 20, 21, 19 and the kind 16); 13 bytes, up to 60, copied as they come, not
//   resettable.
// - "S" last trip (record kind 8): one record of every kind the form shows, 47 bytes.
// - "H" own records (record kind 9): shown, printed, saved and loaded by own_records_handler.
#include <cstdint>
#include <string>

#include "catalogue/records.h"

namespace testing_support {

// The test catalogue's record kinds and code list.
InfoRecord& events_kind();
InfoRecord& faults_kind();
InfoRecord& last_trip_kind();
InfoRecord& own_records_kind();
extern const CodeList EVENT_CODES;
// Codes of the list: 01 "Trip" (colour 20), 02 "Pickup" (21), 2A "Reset" (22).
constexpr uint16_t EVENT_RECORD_SIZE = 31;
constexpr uint16_t FAULT_RECORD_SIZE = 13;
constexpr uint16_t LAST_TRIP_SIZE = 47;

// What own_records_handler was asked last, and what it answers.
struct OwnHandlerCalls {
    int calls = 0;
    uint16_t count = 0, record_kind = 0, action = 0;
    uint16_t answer = 1;
};
extern OwnHandlerCalls own_handler_calls;
uint16_t own_records_handler(uint16_t count, uint16_t record_kind, uint16_t action);

// The catalogue: the KVX groups and commands with the record kinds above.
CatalogueView info_catalogue();

// Installs the test catalogue for its lifetime, with empty storage and a fresh handler record;
// the KVX catalogue comes back when it goes.
class InfoCatalogue {
public:
    InfoCatalogue();
    ~InfoCatalogue();
    InfoCatalogue(const InfoCatalogue&) = delete;
    InfoCatalogue& operator=(const InfoCatalogue&) = delete;
};

// Clears the storage of every record kind.
void clear_info_storage();

// Model database lines (as tests/support/model_db.h takes them) of the model KVX1201A with the
// KVX groups and the four record kinds, and KVX1*0*A's neighbours as the shipped database has
// them.
std::string info_model_database();

}  // namespace testing_support
