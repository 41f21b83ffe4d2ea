#pragma once
// The suite's configuration record.
#include <cstddef>
#include <cstdint>

#include "protocol/relay_context.h"

// The 64-byte content of ..\varodine.cfg. Words are 16-bit little-endian in the file; the record
// is filled field by field from the bytes, so every field comes from its own offset whatever the
// host's byte order.
struct ConfigRecord {
    char read_word[8];      // 0: NUL-terminated, at most 7 characters: access level 7
    char full_word[8];      // 8: NUL-terminated, at most 7 characters: access level 5, and the access code
    char language;          // 16: 'E' or 'C' Spanish, 'I' English
    uint8_t unused_17;      // 17
    uint16_t port_number;   // 18: 1 = first port
    uint16_t line_speed;    // 20: bits per second
    uint16_t stop_bits;     // 22: 1 or 2
    uint16_t unused_24;     // 24
    uint16_t link_option;   // 26: handed to the link open, which does not use it
    char modem_string[27];  // 28: NUL-terminated, at most 26 characters
    char display_kind;      // 55: 'C' colour display, anything else monochrome
    uint8_t unused_56[8];   // 56
};
static_assert(sizeof(ConfigRecord) == 64);
static_assert(offsetof(ConfigRecord, port_number) == 18);
static_assert(offsetof(ConfigRecord, modem_string) == 28);
static_assert(offsetof(ConfigRecord, display_kind) == 55);

// Fills `record` from the 64 bytes of the file.
void config_from_bytes(const uint8_t bytes[64], ConfigRecord& record);
// The 64 bytes of the file for `record` (the configuration writer uses it).
void config_to_bytes(const ConfigRecord& record, uint8_t bytes[64]);

// How reading ..\varodine.cfg ended.
enum class ConfigRead {
    read,     // `config` holds the file's record
    missing,  // no such file, not a regular file, or it cannot be opened
    damaged,  // not 64 bytes, or unreadable
};
// Reads ..\varodine.cfg into `config` (left as it was unless read).
ConfigRead read_config_record(ConfigRecord& config);

// ACCESS_FULL when `argument` equals full_word, else ACCESS_READ when it equals read_word,
// else ACCESS_NONE. An argument of 8 or more characters never matches.
AccessLevel access_level_from_argument(const ConfigRecord& config, const char* argument);

// The run mode of the second argument, read as a decimal number (anything else counts as 0).
uint16_t run_mode_from_argument(const char* argument);
