/*
 * Turns CSV bytes into rows and rows back into CSV. Reading is one pass over the bytes that
 * carries the open row, the open field and the quote state. csv_rows runs that same pass and keeps
 * just the fields. Writing goes through csv_field, so what csv_line quotes, the reader restores.
 */
#include "cli/csv.h"

namespace cli {

std::vector<CsvRow> csv_numbered_rows(std::string_view bytes) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false, any = false;
    size_t line = 1;
    row.line = line;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (quoted) {
            // Tested before the closing quote: "a""b" reads as a"b, and the second quote is
            // skipped.
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"')
                field += '"', ++i;
            else if (c == '"')
                quoted = false;
            else {
                // A CR LF inside quotes counts once, at its LF; a lone CR counts itself.
                if (c == '\n' || (c == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n'))) ++line;
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
            // Marks the row as begun even when the quotes hold nothing, so a line of just "" gives
            // one empty field, while a blank line gives no row.
            any = true;
        } else if (c == ',') {
            row.fields.push_back(field);
            field.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            if (any || !field.empty()) row.fields.push_back(field);
            if (!row.fields.empty()) rows.push_back(row);
            row.fields.clear();
            field.clear();
            any = false;
            row.line = ++line;
        } else {
            field += c;
            any = true;
        }
    }
    if (any || !field.empty()) row.fields.push_back(field);
    if (!row.fields.empty()) rows.push_back(row);
    return rows;
}

std::vector<std::vector<std::string>> csv_rows(std::string_view bytes) {
    std::vector<std::vector<std::string>> rows;
    for (CsvRow& r : csv_numbered_rows(bytes)) rows.push_back(std::move(r.fields));
    return rows;
}

std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + csv_field(fields[i]);
    return out + "\r\n";
}

}  // namespace cli
