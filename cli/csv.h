#pragma once
// Comma-separated rows as RFC 4180 has them: fields split at commas; a quoted field may hold
// commas, doubled quotes and line ends. Each row knows the line of the file it starts on, so a
// reader can name the line of a bad row.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct CsvRow {
    size_t line = 0;  // 1-based line of the file the row starts on
    std::vector<std::string> fields;
};

// The rows of `bytes`; blank lines hold no row. Line ends may be LF, CR LF or CR.
std::vector<CsvRow> csv_numbered_rows(std::string_view bytes);

// The same, without their line numbers.
std::vector<std::vector<std::string>> csv_rows(std::string_view bytes);

// A field as a CSV writer puts it: quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& s);

}  // namespace cli
