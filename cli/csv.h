#pragma once
// Comma-separated rows as RFC 4180 has them: fields split at commas; a quoted field may hold
// commas, doubled quotes and line ends. Each row knows the line of the file it starts on, so a
// reader can name the line of a bad row. A UTF-8 byte order mark before the first field, as
// spreadsheets save it, is no part of the data. Every CSV the program writes is made here: rows
// ended by CR LF, fields quoted where they must be.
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

// One row as a CSV writer puts it: its fields, each by csv_field, joined by commas, ended by CR LF.
std::string csv_line(const std::vector<std::string>& fields);

}  // namespace cli
