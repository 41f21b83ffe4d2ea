#pragma once
// One value as text, for every screen, list and export: a number in the format its rule gives,
// an option by its label, bits as '0' and '1', a text, a date, a time. The group display, the
// record views, the settings form, the write's lists, the journal and the shell program all take
// a value's text from here; what they differ in is named by a ValueLayout and a few options.
// Texts are in the catalogues' code page (CP437), as the catalogues give them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/records.h"

// Bytes of the text that byte_to_bit_text writes: eight characters and a terminator.
constexpr int BYTE_TEXT_SIZE = 9;

// The position of the set bit of `byte`: 1 gives 0, 2 gives 1, ..., 128 gives 7; 0 gives 0.
// Defined for 0 and single bits only (for others it gives the position of the lowest set bit).
int bit_number(uint8_t byte);
// True when `byte` is 0 or has exactly one bit set: the bytes bit_number is defined for.
bool single_bit_or_zero(uint8_t byte);
// Writes eight characters '0' and '1', most significant bit first, and a terminator.
void byte_to_bit_text(uint8_t byte, char text[BYTE_TEXT_SIZE]);

// The printf format of a number of `kind` (1, 2, 3 or 12) under `rule` into `out` (another kind
// leaves it as it is). A real rule whose min is at most 0.2 takes a third decimal, in one more
// column when `small_min_widens` (the group display) or in the same width (record views).
void number_format(char* out, size_t size, int kind, const void* rule, bool small_min_widens);

// An option's label cut at its first '[' ("Very inverse [VI]" gives "Very inverse ").
std::string option_text_before_bracket(std::string_view label);

// How a value's text is laid out: each kind of front end has its own.
enum class ValueLayout : uint8_t {
    // The group display: a number in the whole width of its format, an option's label with the
    // catalogue's blanks (a one-of-eight label up to the character before its first '['), a
    // one-character text with a blank after it, the first byte of a bit item, an option that
    // does not stand as an empty text; an item of any other kind is not drawn.
    group_display,
    // A record's view: as the group display, but the third decimal of a real stays in the
    // format's width, and a real of four 0xFF bytes (not measured) reads "*******".
    record_display,
    // Lists and exports (a write's changes, the journal, the shell program): numbers and labels
    // without their blanks, a one-of-eight label up to its first '[', every byte of a bit item,
    // and a value of any other kind, or an option that does not stand, as its first eight bytes
    // in hexadecimal.
    list,
};

// What a value's text is made from, as an item of a group or of an information record gives it.
struct ValueShape {
    int kind = 0;                          // the value kind (an information item's base kind)
    uint16_t count = 0;                    // characters of a text, bytes of bits, parts of a date
    const void* rule = nullptr;            // the rule a number's format comes from
    const OptionEntry* options = nullptr;  // the option table of options and bits
};
ValueShape value_shape(const ItemDescriptor& item);
// `base_kind`: the item's kind as a group's value kind (info_base_kind).
ValueShape value_shape(const InfoItemDescriptor& item, int base_kind);

// The entry of the option table that a value's first byte names (an option code, or a
// one-of-eight value of a single bit or 0); none for any other byte or kind.
const OptionEntry* option_entry(const ValueShape& shape, uint8_t byte);
// The option's label as `layout` shows it in a value of `kind` (6 or 15).
std::string option_text(int kind, const OptionEntry& entry, ValueLayout layout);

// The text of a value whose bytes begin `bytes` (as many as hold it; for texts, up to where the
// block that holds it ends). None when `layout` draws nothing of it (and for an empty `bytes`).
std::optional<std::string> value_text(const ValueShape& shape, std::span<const uint8_t> bytes, ValueLayout layout);

// What a front end knows of a value beside its bytes, and how it shows it.
struct ValueTextOptions {
    ValueLayout layout = ValueLayout::list;
    // The value is not known (its origin says so): the word for an unknown value in its place,
    // whatever the bytes hold.
    bool unknown = false;
    // The value is checked by its rule for `model` (as check_group_rules checks it; a null model
    // takes the item's first rule), and one outside it is given as its bytes make it, beside
    // them ("60000 (0xEA60)"), never as the number a wrapped reading makes of it.
    bool checked = false;
    const char* model = nullptr;
    // Checked: the rule the value breaks follows ("60000 (0xEA60) above its rule 10 / 500").
    bool reason = false;
};

// The text of `item` of `group` as `block` (a copy of its storage block) holds it; the displays
// read the group's storage itself, whatever `block`. A list's text is empty when the block does
// not hold the item; a display's is none when nothing is drawn of it.
std::optional<std::string> value_text(const GroupRecord& group, const ItemDescriptor& item,
                                      std::span<const uint8_t> block, const ValueTextOptions& options);

// The bytes the displays read of an item's value: from it to the end of its group's storage
// block; a value outside the block (as a test's catalogue may have) is read for its count, or
// at least its number or one byte (256 bytes a text of kind 8).
std::span<const uint8_t> displayed_bytes(const GroupRecord& group, const ItemDescriptor& item);

// The texts of a kind-8 value: up to `count` texts, each ended by its terminator (the last by
// the end of `bytes`).
std::vector<std::string> texts_of(std::span<const uint8_t> bytes, uint16_t count);

// One named bit of a status value (kind 11): its entry and whether it is set, byte by byte from
// bit 0 of the first byte on; bits whose entry has no label are left out.
struct StatusBit {
    const OptionEntry* entry;
    bool set;
};
std::vector<StatusBit> status_bits(const ValueShape& shape, std::span<const uint8_t> bytes);
// The state a bit is in, as its entry names it ("Pickup", "Normal").
const char* status_bit_state(const StatusBit& bit);
