/*
 * Turns stored records into separated text lines, and finished lines into printer pages.
 * records_to_text walks the storage with one running byte offset that each item moves on whether
 * or not it gives text, so a skipped item still leaves the next one in its place. Besides the
 * lines it hands back a colour per record, a column per item and the greatest width, from which
 * show_records builds its headings and list. page_text knows nothing of records: it takes ready
 * lines and adds page headers and form feeds.
 */
#include "records/record_text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "message_names.h"
#include "text/catalog.h"

namespace {

// A character of a text item as it can stand in a line: a NUL or a line end would cut the line,
// and in a record file a comma would split its field in two, so these become blanks.
char line_char(uint8_t c, int mode) {
    if (c == 0 || c == '\n' || c == '\r') return ' ';
    if (mode == RECORD_TEXT_FILE && c == ',') return ' ';
    return char(c);
}

void append(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& line, const char* format, ...) {
    char buf[96];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have, so the append is capped at the 95
    // characters the buffer really holds beside its NUL; a negative result, an encoding error,
    // adds nothing.
    if (n > 0) line.append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// Joins two bytes, low one first, whatever the host's byte order and the alignment of p: 0x34 0x12
// gives 0x1234.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

const char* code_text(uint8_t code, uint16_t* colour, const InfoRecord& kind) {
    const CodeList* list = kind.code_list;
    if (!list || !list->entries) return nullptr;
    // The first entry with the code wins if the list holds it twice.
    for (uint8_t i = 0; i < list->count; ++i) {
        const CodeListEntry& e = list->entries[i];
        if (e.code != code) continue;
        if (colour) *colour = e.colour;
        return text::device_text(e.message);
    }
    return nullptr;
}

int records_to_text(const InfoRecord& kind, uint16_t n, int mode, RecordLines& out) {
    const char s = mode == RECORD_TEXT_FILE ? ',' : ' ';
    n = std::min(n, kind.max_records);
    const size_t held = size_t(kind.max_records) * kind.record_size;
    const uint8_t* storage = kind.storage;
    out.lines.assign(n, std::string());
    out.colours.assign(n, 0);
    // Each record writes the columns anew, so those of the last line stand; with n 0 the loop
    // never runs and they stay NO_COLUMN.
    out.columns.assign(kind.item_count, NO_COLUMN);
    // Not reset per record: record i begins where the items of record i - 1 left off, so each
    // branch below, the default too, has to move o past its item.
    size_t o = 0;
    for (uint16_t i = 0; i < n; ++i) {
        std::string& line = out.lines[i];
        for (uint16_t d = 0; d < kind.item_count; ++d) {
            const InfoItemDescriptor& item = kind.items[d];
            const size_t w = item.wire_size;
            if (item.presence == 0 || (item.presence == PRESENCE_FILE_ONLY && mode == RECORD_TEXT_SCREEN)) {
                o += w;
                continue;
            }
            // The field starts where the line has come to (for an item of one element this is the
            // previous item's column plus its text).
            out.columns[d] = int(line.size());
            // The bytes at `at`, when the storage holds `size` of them there.
            auto bytes = [&](size_t at, size_t size) -> const uint8_t* {
                return storage && at + size <= held ? storage + at : nullptr;
            };
            switch (item.kind) {
            case INFO_REAL:
            case INFO_REAL_ALIAS:
                // For numbers w is the step of one element: count 3 with w 4 gives three fields
                // and moves o by 12.
                for (uint16_t k = 0; k < item.count; ++k, o += w) {
                    const uint8_t* v = bytes(o, 4);
                    if (!v) continue;
                    // This pattern is a NaN as a float, so it is caught before the conversion and
                    // shown as asterisks.
                    if (v[0] == 0xFF && v[1] == 0xFF && v[2] == 0xFF && v[3] == 0xFF) {
                        append(line, "*******%c", s);
                    } else {
                        float f;
                        std::memcpy(&f, v, 4);
                        append(line, "%6.2f%c", double(f), s);
                    }
                }
                break;
            case INFO_LONG:
                for (uint16_t k = 0; k < item.count; ++k, o += w) {
                    const uint8_t* v = bytes(o, 4);
                    if (!v) continue;
                    int32_t x;
                    std::memcpy(&x, v, 4);
                    append(line, "%4ld%c", long(x), s);
                }
                break;
            case INFO_WORD:
                for (uint16_t k = 0; k < item.count; ++k, o += w) {
                    const uint8_t* v = bytes(o, 2);
                    if (!v) continue;
                    // The cast restores the sign: bytes 0xFE 0xFF make 65534 and print as -2.
                    append(line, "%3d%c", int(int16_t(le16(v))), s);
                }
                break;
            case INFO_CHARS:
            case INFO_CHARS_ALIAS:
                // w covers the whole item here, so o moves once after the loop. Each character is
                // a field of its own: A and B in a record file give "A,B,".
                if (const uint8_t* v = bytes(o, item.count))
                    for (uint16_t k = 0; k < item.count; ++k) {
                        line += line_char(v[k], mode);
                        line += s;
                    }
                o += w;
                break;
            case INFO_CODE_BIT:
            case INFO_CODE:
            case INFO_CODE_ALIAS:
                if (const uint8_t* v = bytes(o, 1)) {
                    if (mode == RECORD_TEXT_SCREEN) {
                        // Writes the record's colour as a side effect. An unlisted code leaves it
                        // as it was, and with several code items the last listed one decides.
                        const char* name = code_text(v[0], &out.colours[i], kind);
                        append(line, "%-20s%c", name ? name : "(null)", s);
                    } else {
                        append(line, "%02X%c", v[0], s);
                    }
                }
                o += w;
                break;
            case INFO_STATUS:
            case INFO_BYTE:
            case INFO_BYTE_ALIAS:
                if (const uint8_t* v = bytes(o, item.count))
                    for (uint16_t k = 0; k < item.count; ++k) append(line, "%3d%c", v[k], s);
                o += w;
                break;
            case INFO_DATE:
                if (item.count == 3) {
                    if (const uint8_t* v = bytes(o, 3)) append(line, "%02d/%02d/%02d%c", v[0], v[1], v[2], s);
                } else if (item.count == 2) {
                    if (const uint8_t* v = bytes(o, 2)) append(line, "%02d/%02d%c", v[0], v[1], s);
                }
                o += w;
                break;
            case INFO_TIME:
                if (item.count == 2) {
                    if (const uint8_t* v = bytes(o, 2)) append(line, "%02d:%02d%c", v[0], v[1], s);
                } else if (const uint8_t* v = bytes(o, 4)) {
                    append(line, "%02d:%02d:%02d.%02d%c", v[0], v[1], v[2], v[3], s);
                }
                o += w;
                break;
            case INFO_DATE_TIME:
                // One item, two fields: the separator also stands between date and time, while the
                // item's column marks only the date.
                if (const uint8_t* v = bytes(o, 7))
                    append(line, "%02d/%02d/%02d%c%02d:%02d:%02d.%02d%c", v[0], v[1], v[2], s, v[3], v[4], v[5], v[6],
                           s);
                o += w;
                break;
            case INFO_STAMP:
                // The last two bytes form one number, padded to three digits: 0xF4 0x01 is 500 and
                // ends the time with .500.
                if (const uint8_t* v = bytes(o, 8))
                    append(line, "%02d/%02d/%02d%c%02d:%02d:%02d.%03u%c", v[0], v[1], v[2], s, v[3], v[4], v[5],
                           unsigned(le16(v + 6)), s);
                o += w;
                break;
            default: o += w; break;
            }
        }
        // The width counts the separator that ends the line, which show_records takes off again
        // for its headings.
        out.width = std::max(out.width, line.size());
    }
    return 1;
}

std::string today_text(const os::Date& date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", date.day % 100, date.month % 100, date.year % 100);
    return buf;
}

std::string today_text() { return today_text(os::printer().today()); }

std::string page_text(const std::vector<std::string>& lines, const char* title, const std::string* headings,
                      const PrintHeader& header, const std::string& date) {
    std::string out;
    if (lines.empty()) return out;
    const char* model = header.model ? header.model : "";
    size_t n = lines.size();
    // Rounds up: 55 lines make (55 + 54) / 55 = 1 page, 56 make 2.
    size_t pages = (n + LINES_PER_PAGE - 1) / LINES_PER_PAGE;
    size_t next = 0;
    char buf[512];
    for (size_t page = 1; page <= pages; ++page) {
        if (title)
            std::snprintf(buf, sizeof buf, "%s  %s \r\n%s %d \r\n%s %s\r\n%s %d\r\n", title, model,
                          text::program_text(msg::PRINT_RELAY), int(header.relay), text::program_text(msg::PRINT_DATE),
                          date.c_str(), text::program_text(msg::PRINT_PAGE), int(page));
        else
            std::snprintf(buf, sizeof buf, "%s %s \r\n%s %d \r\n%s %s\r\n%s %d\r\n",
                          text::program_text(msg::PRINT_MODEL), model, text::program_text(msg::PRINT_RELAY),
                          int(header.relay), text::program_text(msg::PRINT_DATE), date.c_str(),
                          text::program_text(msg::PRINT_PAGE), int(page));
        out += buf;
        if (headings) {
            out += "\n";
            out += *headings;
            out += "\r\n";
        }
        for (size_t on_page = 0; next < n;) {
            out += lines[next++];
            out += "\r\n";
            if (++on_page == LINES_PER_PAGE) {
                out += '\f';
                break;
            }
        }
    }
    // Ends a last page that is not full: of 56 lines, the page with 55 got its form feed in the
    // loop and the page with one gets it here.
    out += '\f';
    return out;
}
