// build_catalog SOURCE OUTPUT
//
// Compiles a message catalogue from its UTF-8 text source into the .CMP file that the program
// loads. The source holds one message per line, "number,row,column,text" (row and column may be
// empty; the text may contain commas and runs to the end of the line); blank lines and lines that
// start with '#' are comments.
//
// The .CMP file: the text area (every message's line in code page 437, NUL-terminated, in source
// order), the index (N 32-bit little-endian offsets, entry k the offset of message k + 1, 0 for a
// number without a message), and the trailer: 16-bit N, the highest number, and the 16-bit count of
// messages present.
//
// Anything the loader could not read back exactly is refused with the file and line named on the
// error output and exit status 1; the output file is then left as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/cp437.h"

namespace {

// The reader forms -4 x (N + 1) as a signed 16-bit offset from the end of the file.
constexpr long MAX_NUMBER = 8191;
// Only the low 16 bits of an index entry are used.
constexpr size_t MAX_TEXT_AREA = 65536;
// The loader looks for the three commas in the first 80 characters of a line only.
constexpr size_t COMMA_WINDOW = 80;
// Rows and columns are read back as 16-bit screen positions.
constexpr long MAX_POSITION = 32767;

struct Failure {
    int line;  // 0: not tied to a line
    std::string what;
};

struct Message {
    long number;
    std::string line;  // the whole line in code page 437
    int source_line;
};

// Decodes one UTF-8 character at `pos`; nullopt for a malformed or overlong sequence.
std::optional<char32_t> next_utf8(std::string_view s, size_t& pos) {
    unsigned char b = static_cast<unsigned char>(s[pos]);
    int extra;
    char32_t u;
    if (b < 0x80) {
        ++pos;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1;
        u = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        u = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        u = b & 0x07;
    } else {
        return std::nullopt;
    }
    if (pos + size_t(extra) >= s.size()) return std::nullopt;
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = static_cast<unsigned char>(s[pos + size_t(i)]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        u = (u << 6) | (c & 0x3F);
    }
    static constexpr char32_t MIN_FOR[] = {0, 0x80, 0x800, 0x10000};
    if (u < MIN_FOR[extra] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
    pos += size_t(extra) + 1;
    return u;
}

std::string describe(char32_t u) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unsigned(u));
    return buf;
}

// A field of decimal digits; empty allowed when `may_be_empty`. nullopt when not a number or
// larger than `limit`.
std::optional<long> digits_field(std::string_view f, bool may_be_empty, long limit) {
    if (f.empty()) {
        if (may_be_empty) return 0;
        return std::nullopt;
    }
    long v = 0;
    for (char c : f) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > limit) return std::nullopt;
    }
    return v;
}

// Checks one source line and turns it into a message; nullopt for a comment or blank line.
std::optional<Message> parse_line(std::string_view src, int line_no, std::string& error) {
    bool blank = true;
    for (char c : src)
        if (c != ' ' && c != '\t') blank = false;
    if (blank || src.front() == '#') return std::nullopt;

    size_t c1 = src.find(',');
    size_t c2 = c1 == std::string_view::npos ? c1 : src.find(',', c1 + 1);
    size_t c3 = c2 == std::string_view::npos ? c2 : src.find(',', c2 + 1);
    if (c3 == std::string_view::npos) {
        error = "malformed line: expected \"number,row,column,text\"";
        return std::nullopt;
    }
    std::string_view number_field = src.substr(0, c1);
    std::string_view row_field = src.substr(c1 + 1, c2 - c1 - 1);
    std::string_view column_field = src.substr(c2 + 1, c3 - c2 - 1);

    auto number = digits_field(number_field, false, 99999999);
    if (!number) {
        error = "malformed line: the message number \"" + std::string(number_field) +
                "\" is not a decimal number";
        return std::nullopt;
    }
    if (*number < 1 || *number > MAX_NUMBER) {
        error = "message number " + std::to_string(*number) + " is outside 1 to " +
                std::to_string(MAX_NUMBER);
        return std::nullopt;
    }
    auto row = digits_field(row_field, true, MAX_POSITION);
    auto column = digits_field(column_field, true, MAX_POSITION);
    if (!row || !column) {
        error = "malformed line: the " + std::string(!row ? "row" : "column") + " \"" +
                std::string(!row ? row_field : column_field) +
                "\" is neither empty nor a decimal number up to " + std::to_string(MAX_POSITION);
        return std::nullopt;
    }

    for (size_t pos = 0; pos < src.size();) {
        size_t at = pos;
        auto u = next_utf8(src, pos);
        if (!u) {
            error = "malformed UTF-8 at byte " + std::to_string(at + 1) + " of the line";
            return std::nullopt;
        }
        // A control character would end the line early (NUL) or draw as a stray glyph.
        if (*u < 0x20 || *u == 0x7F) {
            error = "control character " + describe(*u) + " in the line";
            return std::nullopt;
        }
        if (text::unicode_to_cp437(*u) < 0) {
            error = "character " + describe(*u) + " has no code page 437 form";
            return std::nullopt;
        }
    }

    Message m{*number, text::utf8_to_cp437(src), line_no};
    // The number, row and column are ASCII, so the commas keep their places; the check guards the
    // loader's 80-character scan all the same.
    int commas = 0;
    for (size_t i = 0; i < m.line.size() && i < COMMA_WINDOW; ++i)
        if (m.line[i] == ',') ++commas;
    if (commas < 3) {
        error = "the three commas must lie within the first " + std::to_string(COMMA_WINDOW) +
                " characters of the line";
        return std::nullopt;
    }
    return m;
}

void put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Builds the .CMP image from the source text, or the first failure.
bool compile(const std::string& source, std::string& image, Failure& failure) {
    std::vector<Message> messages;
    std::map<long, int> first_line;  // number -> source line that defined it
    size_t text_size = 0;

    size_t start = 0;
    int line_no = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos) end = source.size();
        std::string_view line(source.data() + start, end - start);
        start = end + 1;
        ++line_no;
        if (line_no == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;

        std::string error;
        auto m = parse_line(line, line_no, error);
        if (!error.empty()) {
            failure = {line_no, error};
            return false;
        }
        if (!m) continue;
        auto [it, fresh] = first_line.emplace(m->number, line_no);
        if (!fresh) {
            failure = {line_no, "message " + std::to_string(m->number) +
                                    " is already defined at line " + std::to_string(it->second)};
            return false;
        }
        text_size += m->line.size() + 1;
        if (text_size >= MAX_TEXT_AREA) {
            failure = {line_no, "the text area reaches " + std::to_string(text_size) +
                                    " bytes; it must stay below 64 KB"};
            return false;
        }
        messages.push_back(std::move(*m));
    }
    if (messages.empty()) {
        failure = {0, "no messages"};
        return false;
    }

    long highest = first_line.rbegin()->first;
    std::vector<uint32_t> index(size_t(highest), 0);
    image.clear();
    image.reserve(text_size + 4 * size_t(highest) + 4);
    for (const Message& m : messages) {
        index[size_t(m.number - 1)] = uint32_t(image.size());
        image += m.line;
        image.push_back('\0');
    }
    for (uint32_t offset : index) put32(image, offset);
    put16(image, uint32_t(highest));
    put16(image, uint32_t(messages.size()));
    return true;
}

// Writes the image next to `path` and renames it into place, so that a failed build never leaves
// a half-written catalogue behind.
bool write_output(const std::string& path, const std::string& image, std::string& error) {
    std::string tmp = path + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < image.size()) {
        ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(name.data());
            return false;
        }
        done += size_t(n);
    }
    if (fchmod(fd, 0644) != 0 || ::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(name.data());
        return false;
    }
    if (std::rename(name.data(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(name.data());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT\n", argc > 0 ? argv[0] : "build_catalog");
        return 2;
    }
    const std::string source_path = argv[1];
    const std::string output_path = argv[2];

    std::ifstream in(source_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open: %s\n", source_path.c_str(), std::strerror(errno));
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        std::fprintf(stderr, "%s: cannot read\n", source_path.c_str());
        return 1;
    }

    std::string image;
    Failure failure;
    if (!compile(source, image, failure)) {
        if (failure.line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", source_path.c_str(), failure.line, failure.what.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", source_path.c_str(), failure.what.c_str());
        return 1;
    }
    std::string error;
    if (!write_output(output_path, image, error)) {
        std::fprintf(stderr, "%s: cannot write: %s\n", output_path.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
