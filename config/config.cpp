/*
 * Converts the suite's 64-byte configuration record between file bytes and fields, and judges
 * command-line arguments against it. Reading checks the file's fault and size first and only then
 * unpacks the bytes, so a failed read leaves the caller's record as it was. The access check works
 * on a record already filled and reads no file itself.
 */
#include "config/config.h"

#include <cstdio>
#include <cstring>

#include "os/data_file.h"
#include "os/little_endian.h"
#include "text/decimal.h"

using os::le16;
using os::put_le16;

void config_from_bytes(const uint8_t b[64], ConfigRecord& r) {
    std::memcpy(r.read_word, b + 0, 8);
    std::memcpy(r.full_word, b + 8, 8);
    r.language = char(b[16]);
    r.unused_17 = b[17];
    r.port_number = le16(b + 18);
    r.line_speed = le16(b + 20);
    r.stop_bits = le16(b + 22);
    r.unused_24 = le16(b + 24);
    r.link_option = le16(b + 26);
    std::memcpy(r.modem_string, b + 28, 27);
    r.display_kind = char(b[55]);
    std::memcpy(r.unused_56, b + 56, 8);
}

// Mirrors config_from_bytes offset for offset, so a change to one needs the same change in the
// other. The unused fields are written too, which lets a record read and written back keep all 64
// bytes.
void config_to_bytes(const ConfigRecord& r, uint8_t b[64]) {
    std::memcpy(b + 0, r.read_word, 8);
    std::memcpy(b + 8, r.full_word, 8);
    b[16] = uint8_t(r.language);
    b[17] = r.unused_17;
    put_le16(b + 18, r.port_number);
    put_le16(b + 20, r.line_speed);
    put_le16(b + 22, r.stop_bits);
    put_le16(b + 24, r.unused_24);
    put_le16(b + 26, r.link_option);
    std::memcpy(b + 28, r.modem_string, 27);
    b[55] = uint8_t(r.display_kind);
    std::memcpy(b + 56, r.unused_56, 8);
}

ConfigRead read_config_record(ConfigRecord& config) {
    // The record is the file's first 64 bytes; a FIFO or a device in its place is not a file.
    os::FileBytes file = os::read_data_file_start("..\\varodine.cfg", 64);
    if (file.fault == os::FileFault::missing || file.fault == os::FileFault::cannot_open ||
        file.fault == os::FileFault::not_regular)
        return ConfigRead::missing;
    // A file of 40 bytes, for example, ends here, before config_from_bytes could read past its
    // end.
    if (!file.ok() || file.bytes.size() != 64) return ConfigRead::damaged;
    config_from_bytes(file.bytes.data(), config);
    return ConfigRead::read;
}

namespace {
// The stored word as a NUL-terminated text of at most 7 characters, whatever the file held.
bool equals_word(const char* argument, const char (&word)[8]) {
    // Stopping at 7 ignores the eighth byte: stored bytes ABCDEFGH compare as ABCDEFG.
    size_t n = strnlen(word, 7);
    return std::strlen(argument) == n && std::memcmp(argument, word, n) == 0;
}
}  // namespace

AccessLevel access_level_from_argument(const ConfigRecord& config, const char* argument) {
    // Tested first, so if both words are equal the argument gets full access.
    if (equals_word(argument, config.full_word)) return ACCESS_FULL;
    if (equals_word(argument, config.read_word)) return ACCESS_READ;
    return ACCESS_NONE;
}

uint16_t run_mode_from_argument(const char* argument) { return uint16_t(text::decimal_value(argument)); }
