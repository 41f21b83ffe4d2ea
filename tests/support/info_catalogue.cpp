/*
 * Describes four kinds of information records by static tables and swaps them into the family's
 * catalogue while an InfoCatalogue object lives. Each record points to its item descriptors, which
 * in turn point into a byte buffer for that kind, so decoded values and the tests meet in the same
 * static memory. The fourth kind also has a handler that notes how it was called and gives back an
 * answer the test can choose.
 */
#include "support/info_catalogue.h"

#include <cstring>

#include "catalogue/value_rules.h"

namespace testing_support {
namespace {

constexpr uint16_t FILE_ONLY = 4;

// The factors 40 and 60 here, and the 4 bytes of own_storage, repeat max_records in `records`;
// raising one without the other would let records run past the buffer.
uint8_t event_storage[40 * EVENT_RECORD_SIZE];
uint8_t fault_storage[60 * FAULT_RECORD_SIZE];
uint8_t last_trip_storage[LAST_TRIP_SIZE];
uint8_t own_storage[4];

const CodeListEntry EVENT_CODE_ENTRIES[] = {{0x01, 612, 20}, {0x02, 613, 21}, {0x2A, 614, 22}};

const RealRule AMPS_RULE{0, 0, 999.99f, 0, 0, nullptr, nullptr, 0};
const RealRule CURRENT_RULE{0, 0.1f, 99, 1, 0, nullptr, nullptr, 0};
const LongRule COUNT_RULE{0, 0, 99999, 0, 0, nullptr, nullptr, 0};
const WordRule ANGLE_RULE{0, -180, 500, 0, 0, nullptr, nullptr, 0};
const ByteRule PHASE_RULE{0, 0, 60, 0, 0, nullptr, nullptr, 0};

// The list for a one-byte choice ends with an all-zero entry; STATUS_BITS has no such end and
// relies on its eight entries.
const OptionEntry CURVES[] = {{160, 160, 639}, {160, 160, 640}, {0, 0, 0}};
const OptionEntry STATUS_BITS[] = {{643, 644, 642}, {160, 160, 0}, {160, 160, 0}, {160, 160, 0},
                                   {160, 160, 0},   {160, 160, 0}, {160, 160, 0}, {160, 160, 0}};

// The descriptor has one pointer field for option lists and rules alike, so the rule's type is
// lost here and the compiler can't check it. The item's kind has to tell: in these tables 1 and 20
// go with RealRule, 2 with LongRule, 3 with WordRule and 12 with ByteRule. Pass only objects of
// static lifetime, since just the address is kept.
template <typename T>
const OptionEntry* rule(const T& r) {
    return reinterpret_cast<const OptionEntry*>(&r);
}

// label, presence, kind, count, wire_size, value, from_wire, options
const InfoItemDescriptor EVENT_ITEMS[] = {
    {602, 1, 22, 1, 1, event_storage + 0, nullptr, nullptr},
    {603, 1, 13, 3, 3, event_storage + 1, nullptr, nullptr},
    {604, 1, 14, 4, 4, event_storage + 4, nullptr, nullptr},
    {605, 1, 1, 1, 4, event_storage + 8, nullptr, rule(AMPS_RULE)},
    {606, 1, 2, 1, 4, event_storage + 12, nullptr, rule(COUNT_RULE)},
    {607, 1, 3, 1, 2, event_storage + 16, nullptr, rule(ANGLE_RULE)},
    {608, 1, 12, 1, 1, event_storage + 18, nullptr, rule(PHASE_RULE)},
    {609, 1, 4, 2, 2, event_storage + 19, nullptr, nullptr},
    {610, FILE_ONLY, 12, 1, 1, event_storage + 21, nullptr, nullptr},
    {160, 0, 12, 1, 1, event_storage + 22, nullptr, nullptr},
    {611, 1, 23, 7, 8, event_storage + 23, nullptr, nullptr},
};

// Offsets are packed without padding: 7 bytes, then 4 at offset 7, then one each at 11 and 12, so
// the four-byte value is not aligned.
const InfoItemDescriptor FAULT_ITEMS[] = {
    {620, 1, 16, 7, 7, fault_storage + 0, nullptr, nullptr},
    {621, 1, 20, 1, 4, fault_storage + 7, nullptr, rule(AMPS_RULE)},
    {622, 1, 21, 1, 1, fault_storage + 11, nullptr, nullptr},
    {623, 1, 19, 1, 1, fault_storage + 12, nullptr, nullptr},
};

// Each offset is the one before plus its wire size, such as 15 + 6 = 21 and 30 + 16 = 46; a new
// item in the middle shifts all that follow.
const InfoItemDescriptor LAST_TRIP_ITEMS[] = {
    {630, 1, 1, 1, 4, last_trip_storage + 0, nullptr, rule(CURRENT_RULE)},
    {631, 1, 20, 1, 4, last_trip_storage + 4, nullptr, rule(AMPS_RULE)},
    {632, 1, 2, 1, 4, last_trip_storage + 8, nullptr, rule(COUNT_RULE)},
    {633, 1, 3, 1, 2, last_trip_storage + 12, nullptr, rule(ANGLE_RULE)},
    {634, 1, 12, 1, 1, last_trip_storage + 14, nullptr, rule(PHASE_RULE)},
    {635, 1, 4, 6, 6, last_trip_storage + 15, nullptr, nullptr},
    {636, 1, 13, 3, 3, last_trip_storage + 21, nullptr, nullptr},
    {637, 1, 14, 4, 4, last_trip_storage + 24, nullptr, nullptr},
    {638, 1, 15, 1, 1, last_trip_storage + 28, nullptr, CURVES},
    {641, 1, 11, 1, 1, last_trip_storage + 29, nullptr, STATUS_BITS},
    {645, 1, 8, 2, 16, last_trip_storage + 30, nullptr, nullptr},
    {648, FILE_ONLY, 12, 1, 1, last_trip_storage + 46, nullptr, nullptr},
};

const InfoItemDescriptor OWN_ITEMS[] = {
    {650, 1, 12, 1, 1, own_storage, nullptr, nullptr},
};

// Masks count items from the highest bit: for 'E', 0xFF takes items 0 to 7 and 0xA0 (1010 0000)
// items 8 and 10, leaving out item 9, whose presence is 0. The empty record ends the table.
InfoRecord records[] = {
    // variant, title, code, record_kind, convert_on_read, confirm, mask, item_count, items,
    // record_size, storage, max_records, resettable, record_handlers, code_list
    {'*',
     600,
     'E',
     2,
     1,
     1,
     {0xFF, 0xA0},
     11,
     EVENT_ITEMS,
     EVENT_RECORD_SIZE,
     event_storage,
     40,
     1,
     nullptr,
     &EVENT_CODES},
    {'*', 616, 'F', 3, 0, 0, {0xF0}, 4, FAULT_ITEMS, FAULT_RECORD_SIZE, fault_storage, 60, 0, nullptr, &EVENT_CODES},
    {'*',
     628,
     'S',
     8,
     0,
     0,
     {0xFF, 0xF0},
     12,
     LAST_TRIP_ITEMS,
     LAST_TRIP_SIZE,
     last_trip_storage,
     1,
     0,
     nullptr,
     nullptr},
    {'*', 650, 'H', 9, 0, 0, {0x80}, 1, OWN_ITEMS, 1, own_storage, 4, 0, own_records_handler, nullptr},
    {},
};

}  // namespace

// The 3 must match the number of entries; events and faults share this list.
const CodeList EVENT_CODES{3, EVENT_CODE_ENTRIES};
OwnHandlerCalls own_handler_calls;

// Keeps the arguments of the latest call only, while `calls` goes on counting.
uint16_t own_records_handler(uint16_t count, uint16_t record_kind, uint16_t action) {
    ++own_handler_calls.calls;
    own_handler_calls.count = count;
    own_handler_calls.record_kind = record_kind;
    own_handler_calls.action = action;
    return own_handler_calls.answer;
}

// These accessors go by position, so the order of `records` matters. What a test changes through
// them is not undone by InfoCatalogue.
InfoRecord& events_kind() { return records[0]; }
InfoRecord& faults_kind() { return records[1]; }
InfoRecord& last_trip_kind() { return records[2]; }
InfoRecord& own_records_kind() { return records[3]; }

CatalogueView info_catalogue() {
    CatalogueView view = kvx_catalogue();
    view.info = records;
    return view;
}

void clear_info_storage() {
    std::memset(event_storage, 0, sizeof event_storage);
    std::memset(fault_storage, 0, sizeof fault_storage);
    std::memset(last_trip_storage, 0, sizeof last_trip_storage);
    std::memset(own_storage, 0, sizeof own_storage);
}

// Resets the handler's answer too, so a test sets it after constructing this object.
InfoCatalogue::InfoCatalogue() {
    clear_info_storage();
    own_handler_calls = {};
    install_catalogue(info_catalogue());
}

// Puts back the family's catalogue, whatever was installed before the constructor ran.
InfoCatalogue::~InfoCatalogue() {
    install_catalogue(kvx_catalogue());
    clear_info_storage();
    own_handler_calls = {};
}

// KVX1*0*A lists all four record kinds (E, F, S, H); KVX2*1*B lists none of them.
std::string info_model_database() {
    return "KVX1*0*A     G  A 0 *\n"
           "KVX1*0*A     P  A 0 *\n"
           "KVX1*0*A     R  D 0 *\n"
           "KVX1*0*A     D  D 0 *\n"
           "KVX1*0*A     E  I 0 *\n"
           "KVX1*0*A     F  I 0 *\n"
           "KVX1*0*A     S  I 0 *\n"
           "KVX1*0*A     H  I 0 *\n"
           "KVX2*1*B     P  A 0 *\n"
           "KVX2*1*B     D  D 0 *\n";
}

}  // namespace testing_support
