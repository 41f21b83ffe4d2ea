#pragma once
// The catalogue records: static tables that describe every group of relay values, every item in
// a group, every kind of information record and every command. The protocol engine packs and
// unpacks payloads by them; forms, files, displays and menus find labels, rules and storage
// through them. Tables are arrays that end at the first record whose `code` is 0.
#include <cstddef>
#include <cstdint>
#include <span>

// Family number of the KVX relays; every request carries it in header byte 1.
constexpr uint16_t DEVICE_FAMILY = 14;

// `addressing` of a command that goes to relay 0 of family 0.
constexpr uint16_t BROADCAST = 5;

// Bytes of an item mask: up to 1016 items.
constexpr size_t MASK_BYTES = 127;

// Value kinds (low 4 bits of ItemDescriptor::kind).
constexpr uint16_t KIND_REAL = 1;
constexpr uint16_t KIND_LONG = 2;
constexpr uint16_t KIND_WORD = 3;
constexpr uint16_t KIND_TEXT = 4;
constexpr uint16_t KIND_BITS = 5;
constexpr uint16_t KIND_ONE_OF_EIGHT = 6;
constexpr uint16_t KIND_TEXTS = 8;
constexpr uint16_t KIND_BIT_LIST = 10;
constexpr uint16_t KIND_STATUS_BITS = 11;
constexpr uint16_t KIND_BYTE = 12;
constexpr uint16_t KIND_DATE = 13;
constexpr uint16_t KIND_TIME = 14;
constexpr uint16_t KIND_OPTION = 15;
constexpr uint16_t KIND_MASK = 0x0F;

struct ItemDescriptor;
struct InfoItemDescriptor;

// Item converter: program form <-> relay form of one item. `position` is where the item's relay
// form starts in the payload; `offset` is the running payload offset, advanced by the item's wire
// length. Returns 1; 0 when the value has no relay form (a write is then refused, nothing sent).
using ItemConverter = int (*)(const ItemDescriptor* item, uint8_t* position, uint16_t* offset);

// Information converter: relay form at `position` into `destination` inside the stored record;
// advances `offset`. Returns 1, or 0 when the relay form cannot be read.
using InfoConverter = int (*)(const InfoItemDescriptor* item, const uint8_t* position, uint8_t* destination,
                              uint16_t* offset);

// Payload builder of a command: writes the payload at `position` and adds its length to
// `length`. Returns 1, or 0 when no payload can be made (the command is then not sent).
using PayloadBuilder = int (*)(const uint8_t* payload, uint8_t* position, uint16_t* length);

// A record kind's own saving, showing, printing and loading: given the number of records held,
// the record kind and an action, returns a 16-bit number.
using RecordKindHandler = uint16_t (*)(uint16_t count, uint16_t record_kind, uint16_t action);

struct OptionEntry {
    uint16_t set_text;    // shown when the bit is set
    uint16_t clear_text;  // shown when the bit is clear
    uint16_t label;       // 0: the entry is unused
};

struct ItemDescriptor {
    uint16_t kind;      // low 4 bits the value kind; 0x40 FROM_LIST, 0x80 SPECIAL_ALLOWED
    uint16_t presence;  // 0: unused slot, never shown, edited or masked
    uint16_t count;
    uint16_t wire_size;  // bytes in a frame payload
    void* value;         // inside the group's storage block
    const void* rule;    // ValueRule (kinds 1, 2, 3, 4, 12) or first OptionEntry (5, 6, 10, 11, 15)
    ItemConverter to_wire;
    ItemConverter from_wire;
    uint16_t label;
    int16_t form_position;  // negative: not on the form
    uint16_t variant_index;
    uint16_t variant_count;
};

struct GroupRecord {
    char variant;
    uint16_t title;
    char code;  // first byte of every request prefix; the group swap exchanges it
    uint16_t read_only;
    uint16_t state;  // a letter: "A" the active settings group; written by the state query
    uint16_t convert_on_write;
    uint16_t convert_on_read;
    uint16_t confirm;
    uint8_t mask[MASK_BYTES];
    uint16_t item_count;
    const ItemDescriptor* items;
    uint16_t size;  // bytes of the storage block
    uint8_t* storage;
    uint16_t first_chunk;
    uint16_t max_chunk;
};

struct InfoItemDescriptor {
    uint16_t label;
    uint16_t presence;
    uint8_t kind;  // value kind in the low 5 bits
    uint16_t count;
    uint16_t wire_size;  // bytes in the relay's form and in the stored record
    void* value;
    InfoConverter from_wire;
    const OptionEntry* options;
};

// The kind byte of an information item as record lines and record files tell the values apart:
// the value kinds of groups, their aliases for records, and the kinds only records have.
constexpr uint8_t INFO_REAL = 1, INFO_REAL_ALIAS = 20, INFO_LONG = 2, INFO_WORD = 3;
constexpr uint8_t INFO_CHARS = 4, INFO_CHARS_ALIAS = 21;
constexpr uint8_t INFO_CODE_BIT = 6, INFO_CODE = 15, INFO_CODE_ALIAS = 22;
constexpr uint8_t INFO_STATUS = 11, INFO_BYTE = 12, INFO_BYTE_ALIAS = 19;
constexpr uint8_t INFO_DATE = 13, INFO_TIME = 14, INFO_DATE_TIME = 16, INFO_STAMP = 23;

// One entry of a record kind's list of event codes.
struct CodeListEntry {
    uint8_t code;
    uint16_t message;  // device-catalogue text of the code
    uint16_t colour;   // logical colour
};

struct CodeList {
    uint8_t count;
    const CodeListEntry* entries;
};

struct InfoRecord {
    char variant;
    uint16_t title;
    char code;
    uint16_t record_kind;
    uint16_t convert_on_read;
    uint16_t confirm;
    uint8_t mask[MASK_BYTES];
    uint16_t item_count;
    const InfoItemDescriptor* items;
    uint16_t record_size;
    uint8_t* storage;  // room for max_records records
    uint16_t max_records;
    uint16_t resettable;
    RecordKindHandler record_handlers;
    const CodeList* code_list;
};

struct CommandRecord {
    char variant;
    uint16_t title;
    char code;  // travels as the frame's subcode
    uint16_t addressing;
    uint16_t confirm;
    uint16_t has_builder;
    PayloadBuilder payload_builder;
    uint16_t payload_length;
    const uint8_t* payload;
};

// All catalogue tables of the run, reached through one view so that tests can install tables
// of their own (information record kinds, commands, multi-frame groups).
struct CatalogueView {
    GroupRecord* groups;
    InfoRecord* info;
    CommandRecord* commands;
};

// The catalogue in use: the KVX family's unless another was installed.
const CatalogueView& catalogue();
// Installs `view` as the catalogue in use.
void install_catalogue(const CatalogueView& view);
// The KVX family's own tables.
CatalogueView kvx_catalogue();

// First record whose code and variant equal the ones sought; nullptr at the end marker.
GroupRecord* find_group(char code, char variant = '*');
InfoRecord* find_info_record(char code, char variant = '*');
CommandRecord* find_command(char code, char variant = '*');

// Mask bytes of a record of `item_count` items: ceil(item_count / 8).
inline size_t mask_length(uint16_t item_count) { return (size_t(item_count) + 7) / 8; }
// Whether item `i` is set in `mask` (most significant bit first).
inline bool mask_has(const uint8_t* mask, size_t i) { return (mask[i / 8] & (0x80 >> (i % 8))) != 0; }

// The number of entries of a kind-15 option table: entries are taken from the first while their
// set, clear and label message numbers are all non-zero.
int option_list_length(const OptionEntry* options);

// The group's storage block; empty when it has none.
std::span<const uint8_t> storage_block(const GroupRecord& group);
// The bytes of `item`'s value inside its group's storage: from the item's value to the next
// value of the group laid out after it (or the end of the block). Empty when the value lies
// outside the block.
std::span<const uint8_t> item_bytes(const GroupRecord& group, const ItemDescriptor& item);
// The same bytes in `block`, a copy of the group's storage block; empty when the block does not
// hold them whole.
std::span<const uint8_t> item_bytes_in(const GroupRecord& group, const ItemDescriptor& item,
                                       std::span<const uint8_t> block);

// The request prefix of a group or information record: the code byte then the mask bytes.
// Writes it to `out` (room for 1 + MASK_BYTES bytes) and returns its length.
size_t request_prefix(const GroupRecord& group, uint8_t* out);
size_t request_prefix(const InfoRecord& record, uint8_t* out);

// The built-in command that broadcasts the access code before writes and commands.
extern CommandRecord access_code_command;

// The storage blocks of the KVX groups; they hold every relay value of the run.
extern uint8_t group_d_storage[80];
extern uint8_t group_r_storage[58];
extern uint8_t group_g_storage[48];
extern uint8_t group_p_storage[54];

// The KVX option tables. D8 and D9 share one entry: entry 15 of D8 is entry 0 of D9.
extern const OptionEntry* const options_d1;
extern const OptionEntry* const options_d2;
extern const OptionEntry* const options_d8;
extern const OptionEntry* const options_d9;
extern const OptionEntry* const options_d10;
extern const OptionEntry* const options_d11;
extern const OptionEntry* const options_g0;
extern const OptionEntry* const options_p5;
extern const OptionEntry* const options_p15;
