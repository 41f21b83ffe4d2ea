#include "records/record_files.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "os/data_file.h"
#include "os/little_endian.h"
#include "protocol/relay_number.h"
#include "records/record_text.h"
#include "text/catalog.h"
#include "text/cp437.h"
#include "text/shown_text.h"

const char* const RECORD_EXTENSIONS[14] = {".AJS", " ", ".SUC", ".COR", ".OSC", "",     "",
                                           ".POT", "",  ".EVE", "",     "",     ".REP", ".REP"};

const char* record_extension(uint16_t record_kind) {
    return record_kind < std::size(RECORD_EXTENSIONS) ? RECORD_EXTENSIONS[record_kind] : "";
}

std::string record_directory(uint16_t record_kind) {
    const char* ext = record_extension(record_kind);
    if (ext[0] != '.' || ext[1] == '\0') return {};
    return ext + 1;
}

namespace {

// The decimal at `p` as the C library reads one: blanks skipped, a sign, the digits up to the
// first other character; no digits give 0. Beyond the range of 64 bits it stays at the limit.
long long read_decimal(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        int digit = *p - '0';
        if (v > (LLONG_MAX - digit) / 10) {
            v = LLONG_MAX;
            break;
        }
        v = v * 10 + digit;
    }
    return negative ? -v : v;
}

// Two hexadecimal digits (blanks before them skipped); none give 0.
uint8_t read_hex_byte(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    unsigned v = 0;
    for (int k = 0; k < 2 && std::isxdigit(static_cast<unsigned char>(*p)); ++k, ++p)
        v = v * 16 + unsigned(std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : std::toupper(*p) - 'A' + 10);
    return uint8_t(v);
}

// One line cut into fields: the line's characters with every comma made a NUL, so each field is a
// text of its own, and where each field starts and ends.
struct Fields {
    std::string text;
    std::vector<size_t> starts, ends;

    explicit Fields(std::string_view line) : text(line) {
        size_t start = 0;
        for (size_t i = 0; i <= text.size() && starts.size() < RECORD_FIELDS_MAX; ++i) {
            if (i == text.size() || text[i] == ',') {
                starts.push_back(start);
                ends.push_back(i);
                if (i < text.size()) text[i] = '\0';
                start = i + 1;
            }
        }
    }
    // Field k as a text; a field the line lacks is empty.
    const char* field(size_t k) const { return k < starts.size() ? text.c_str() + starts[k] : ""; }
    // The decimal `at` characters into field k, the count running on into field k + 1 when `span`
    // is 2; empty past the end of the last field spanned.
    const char* at(size_t k, size_t offset, size_t span) const {
        if (k >= starts.size()) return "";
        size_t last = std::min(k + span - 1, starts.size() - 1);
        size_t p = starts[k] + offset;
        return p < ends[last] ? text.c_str() + p : "";
    }
};

// Stores the bytes of one record line into the kind's storage from offset `o` on; writes beyond
// the storage are dropped.
class RecordWriter {
public:
    RecordWriter(uint8_t* storage, size_t held) : storage_(storage), held_(held) {}
    void put(size_t o, const void* bytes, size_t n) {
        if (!storage_ || o > held_ || n > held_ - o) return;
        std::memcpy(storage_ + o, bytes, n);
    }
    void byte(size_t o, uint8_t b) { put(o, &b, 1); }

private:
    uint8_t* storage_;
    size_t held_;
};

size_t read_line_items(const InfoRecord& kind, const Fields& fields, size_t f, size_t o, RecordWriter& out) {
    for (uint16_t d = 0; d < kind.item_count; ++d) {
        const InfoItemDescriptor& item = kind.items[d];
        if (item.presence == 0) {
            o += item.wire_size;
            continue;
        }
        switch (item.kind) {
        case INFO_REAL:
        case INFO_REAL_ALIAS:
            for (uint16_t k = 0; k < item.count; ++k, o += 4) {
                float v = float(std::strtod(fields.field(f++), nullptr));
                out.put(o, &v, 4);
            }
            break;
        case INFO_LONG:
            for (uint16_t k = 0; k < item.count; ++k, o += 4) {
                int32_t v = int32_t(read_decimal(fields.field(f++)));
                out.put(o, &v, 4);
            }
            break;
        case INFO_WORD:
            for (uint16_t k = 0; k < item.count; ++k, o += 2) {
                uint8_t v[2];
                os::put_le16(v, uint16_t(read_decimal(fields.field(f++))));
                out.put(o, v, 2);
            }
            break;
        case INFO_CHARS:
        case INFO_CHARS_ALIAS:
            for (uint16_t k = 0; k < item.count; ++k, ++o) out.byte(o, uint8_t(fields.field(f++)[0]));
            break;
        case INFO_CODE_BIT:
        case INFO_CODE:
        case INFO_CODE_ALIAS: out.byte(o++, read_hex_byte(fields.field(f++))); break;
        case INFO_STATUS:
        case INFO_BYTE:
        case INFO_BYTE_ALIAS:
            for (uint16_t k = 0; k < item.count; ++k, ++o) out.byte(o, uint8_t(read_decimal(fields.field(f++))));
            break;
        case INFO_DATE:
        case INFO_TIME:
            for (uint16_t k = 0; k < item.count; ++k, ++o) out.byte(o, uint8_t(read_decimal(fields.at(f, 3 * k, 1))));
            ++f;
            break;
        case INFO_DATE_TIME:
            for (uint16_t k = 0; k < item.count; ++k, ++o) out.byte(o, uint8_t(read_decimal(fields.at(f, 3 * k, 2))));
            f += 2;
            break;
        case INFO_STAMP: {
            size_t k = 0;
            for (; k + 1 < item.count; ++k, ++o) out.byte(o, uint8_t(read_decimal(fields.at(f, 3 * k, 2))));
            uint8_t v[2];
            os::put_le16(v, uint16_t(read_decimal(fields.at(f, 3 * k, 2))));
            out.put(o, v, 2);
            o += 2;
            f += 2;
            break;
        }
        default: o += item.wire_size; break;
        }
    }
    return o;
}

void file_model_of(const uint8_t* header, ModelNameCopy& out) {
    std::memset(out, 0, MODEL_NAME_SIZE);
    std::memcpy(out, header + RECORD_MODEL_OFFSET, MODEL_NAME_SIZE - 1);
}

}  // namespace

std::vector<uint8_t> record_file_bytes(RecordFiles& files, const InfoRecord& kind, uint16_t n, uint16_t relay,
                                       const char* model) {
    RecordLines text;
    records_to_text(kind, n, RECORD_TEXT_FILE, text);
    uint8_t* h = files.record_header;
    std::memset(h, 0, RECORD_HEADER_SIZE);
    std::memcpy(h, RECORD_MAGIC, RECORD_MAGIC_BYTES);
    os::put_le16(h + RECORD_FAMILY_OFFSET, DEVICE_FAMILY);
    os::put_le16(h + RECORD_RELAY_OFFSET, relay);
    if (model) std::memcpy(h + RECORD_MODEL_OFFSET, model, strnlen(model, MODEL_NAME_SIZE - 1));
    // The second text is not set by anything of the run: it stays empty.
    std::vector<uint8_t> bytes(h, h + RECORD_HEADER_SIZE);
    char lead[32];
    for (const std::string& line : text.lines) {
        int k = std::snprintf(lead, sizeof lead, " ,%d,%d,", int(DEVICE_FAMILY), int(relay));
        bytes.insert(bytes.end(), lead, lead + k);
        bytes.insert(bytes.end(), line.begin(), line.end());
        bytes.push_back('\n');
    }
    return bytes;
}

RecordLoad read_record_file(RecordFiles& files, const std::vector<uint8_t>& bytes, InfoRecord& kind,
                            ModelNameCopy& model, ModelNameCopy& file_model, uint16_t& relay, uint16_t& count) {
    count = 0;
    if (bytes.size() < RECORD_HEADER_READ) return RecordLoad::short_file;
    file_model_of(bytes.data(), file_model);
    model[MODEL_NAME_SIZE - 1] = 0;
    // Character 5 tells variants of one model apart that read each other's records. The match
    // works on copies: the file's model is named as the file has it.
    ModelNameCopy run_key, file_key;
    std::memcpy(run_key, model, sizeof run_key);
    std::memcpy(file_key, file_model, sizeof file_key);
    run_key[5] = '*';
    file_key[5] = '*';
    if (!same_model(run_key, file_key)) return RecordLoad::wrong_model;
    relay = os::le16(bytes.data() + RECORD_RELAY_OFFSET);
    if (!line_reaches(relay)) return RecordLoad::unreachable;
    std::memcpy(files.record_header, bytes.data(), RECORD_HEADER_READ);

    RecordWriter out(kind.storage, size_t(kind.max_records) * kind.record_size);
    const char* body = reinterpret_cast<const char*>(bytes.data());
    size_t pos = RECORD_HEADER_READ, o = 0;
    bool first = true;
    while (pos < bytes.size() && count < kind.max_records) {
        const char* start = body + pos;
        size_t left = bytes.size() - pos;
        const void* nl = std::memchr(start, '\n', left);
        size_t length = nl ? size_t(static_cast<const char*>(nl) - start) : left;
        pos += nl ? length + 1 : length;
        Fields fields(std::string_view(start, std::min(length, RECORD_LINE_MAX)));
        ++count;
        // The first line's blank and comma went with the header; the family and relay numbers of
        // the lines are not read.
        o = read_line_items(kind, fields, first ? 2 : 3, o, out);
        first = false;
    }
    return RecordLoad::loaded;
}
