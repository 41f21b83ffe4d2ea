/*
 * Turns entries into JSON lines, each holding its own SHA-256 and that of the line before, and
 * reads and tests such lines again. append_entry locks the directory, finds the last line, links
 * the new entry to it and adds the line to a month file. In the other direction read_journal
 * gathers the lines in file order; check_journal then follows the links, and journal_writes pairs
 * openings with outcomes. Both ways meet in entry_text and parse_entry, which must agree on the
 * exact bytes of a line, since the hash is taken over them.
 */
#include "protocol/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "os/data_file.h"
#include "os/paths.h"
#include "os/save_file.h"
#include "os/sha256.h"
#include "text/utf8.h"

namespace journal {
namespace {

// A month file of many writes, read whole.
constexpr size_t JOURNAL_FILE_MAX = size_t(64) << 20;
// A file the journal names (a settings, backup or curve file).
constexpr size_t NAMED_FILE_MAX = size_t(16) << 20;
// The comma and quotes belong to the pattern: put_string escapes quotes inside values, so these
// bytes cannot occur within a written value, and a search from the end finds the real field.
constexpr std::string_view HASH_FIELD = ",\"hash\":\"";
constexpr size_t HASH_DIGITS = 64;
// Stands in `prev` where no entry came before. Being 64 hex digits it passes is_hash, so
// parse_entry needs no special case for a first entry.
const std::string NO_ENTRY(HASH_DIGITS, '0');

// ---- the JSON of one line -------------------------------------------------------------------

void put_string(std::string& out, std::string_view s) {
    out += '"';
    // Taken as unsigned, so bytes from 0x80 up, the parts of UTF-8 sequences, fall past the
    // control test and are copied unchanged. Escaping '\n' keeps an entry on one line, which
    // read_lines relies on when it splits.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char u[8];
                std::snprintf(u, sizeof u, "\\u%04x", c);
                out += u;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// The comma depends on `out` already holding its opening brace: a size of 1 means "{" alone, and
// the first field then gets none.
void put_field(std::string& out, std::string_view name, std::string_view value) {
    if (out.size() > 1) out += ',';
    put_string(out, name);
    out += ':';
    put_string(out, value);
}

void put_number(std::string& out, std::string_view name, long long value) {
    if (out.size() > 1) out += ',';
    put_string(out, name);
    out += ':';
    out += std::to_string(value);
}

// A parsed JSON value: what the entries use of it.
struct Value {
    enum Type { null, boolean, number, string, array, object } type = null;
    double n = 0;
    std::string s;
    std::vector<Value> items;        // an array's
    std::vector<std::string> names;  // an object's field names
    std::vector<Value> fields;       // and their values
    // With duplicate names the first wins. The pointer leads into this Value's own vector, so it
    // is good only while the Value lives unchanged; nullptr means the field is absent.
    const Value* get(std::string_view name) const {
        for (size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return &fields[k];
        return nullptr;
    }
};

// Recursive descent over one line, with p_ at the next unread byte. A failure in string, number or
// value may leave p_ and the output half done, so it ends the whole parse. The text is viewed, not
// copied, and must outlive the parser.
class Parser {
public:
    explicit Parser(std::string_view text) : t_(text) {}
    bool whole(Value& v) {
        if (!value(v, 0)) return false;
        blanks();
        return p_ == t_.size();
    }

private:
    // Bounds the recursion, so deep nesting cannot use up the stack. An entry reaches depth 3: the
    // object at 0, its items array at 1, one item at 2 and that item's strings at 3.
    static constexpr int DEPTH_MAX = 8;
    std::string_view t_;
    size_t p_ = 0;

    void blanks() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
    }
    bool take(char c) {
        blanks();
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    // Moves on only when the whole word is next, so value() can try several words from the same
    // place.
    bool word(std::string_view w) {
        if (t_.substr(p_, w.size()) != w) return false;
        p_ += w.size();
        return true;
    }
    bool hex4(uint32_t& c) {
        if (p_ + 4 > t_.size()) return false;
        c = 0;
        for (int i = 0; i < 4; ++i) {
            char h = t_[p_++];
            c <<= 4;
            if (h >= '0' && h <= '9')
                c |= uint32_t(h - '0');
            else if (h >= 'a' && h <= 'f')
                c |= uint32_t(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                c |= uint32_t(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    bool string(std::string& out) {
        if (!take('"')) return false;
        while (p_ < t_.size()) {
            unsigned char c = static_cast<unsigned char>(t_[p_++]);
            if (c == '"') return true;
            // JSON allows no raw control byte in a string; put_string writes them as escapes.
            if (c < 0x20) return false;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (p_ >= t_.size()) return false;
            char e = t_[p_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t u;
                if (!hex4(u)) return false;
                if (u >= 0xD800 && u < 0xDC00) {
                    uint32_t low;
                    if (!word("\\u") || !hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                } else if (u >= 0xDC00 && u < 0xE000) {
                    return false;
                }
                text::append_utf8(out, u);
                break;
            }
            default: return false;
            }
        }
        return false;
    }
    bool number(double& n) {
        size_t start = p_;
        if (p_ < t_.size() && t_[p_] == '-') ++p_;
        size_t digits = p_;
        while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
        if (p_ == digits) return false;
        if (p_ < t_.size() && t_[p_] == '.') {
            ++p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
        }
        if (p_ < t_.size() && (t_[p_] == 'e' || t_[p_] == 'E')) {
            ++p_;
            if (p_ < t_.size() && (t_[p_] == '+' || t_[p_] == '-')) ++p_;
            while (p_ < t_.size() && t_[p_] >= '0' && t_[p_] <= '9') ++p_;
        }
        // strtod needs a terminated string, which a view into the line does not give. Its end
        // pointer also catches what the scan above lets through: in "1e" strtod stops at the 'e',
        // and the number is refused.
        std::string text(t_.substr(start, p_ - start));
        char* end = nullptr;
        n = std::strtod(text.c_str(), &end);
        return end && *end == '\0';
    }
    bool value(Value& v, int depth) {
        if (depth > DEPTH_MAX) return false;
        blanks();
        if (p_ >= t_.size()) return false;
        char c = t_[p_];
        if (c == '"') {
            v.type = Value::string;
            return string(v.s);
        }
        if (c == '{') {
            ++p_;
            v.type = Value::object;
            // The empty object is settled first because the loop insists on a field. For the same
            // reason a trailing comma, as in {"a":1,}, makes the parse fail.
            if (take('}')) return true;
            do {
                std::string name;
                Value field;
                if (!string(name) || !take(':') || !value(field, depth + 1)) return false;
                v.names.push_back(std::move(name));
                v.fields.push_back(std::move(field));
            } while (take(','));
            return take('}');
        }
        if (c == '[') {
            ++p_;
            v.type = Value::array;
            if (take(']')) return true;
            do {
                Value item;
                if (!value(item, depth + 1)) return false;
                v.items.push_back(std::move(item));
            } while (take(','));
            return take(']');
        }
        if (word("true") || word("false")) {
            v.type = Value::boolean;
            return true;
        }
        // `v` still has its default type, null, so there is nothing to set.
        if (word("null")) return true;
        v.type = Value::number;
        return number(v.n);
    }
};

// An absent field and one of another type both give an empty string; neither makes parse_entry
// refuse the line by itself.
std::string text_of(const Value& o, std::string_view name) {
    const Value* v = o.get(name);
    return v && v->type == Value::string ? v->s : std::string();
}

// A whole number field within [0, max]; `ok` turns false for one that is there and is not.
uint64_t count_of(const Value& o, std::string_view name, double max, bool& ok) {
    const Value* v = o.get(name);
    if (!v) return 0;
    // The range is tested before the cast, since converting a double too large for the integer
    // type is undefined. In its negated form the test refuses NaN too. The last comparison drops
    // fractions: 2.5 is cast to 2, which differs from 2.5.
    if (v->type != Value::number || !(v->n >= 0 && v->n <= max) || v->n != double(uint64_t(v->n))) {
        ok = false;
        return 0;
    }
    return uint64_t(v->n);
}

bool is_hash(std::string_view s) {
    return s.size() == HASH_DIGITS &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Tests the shape, not the calendar: "2027-13.jsonl" passes. Seven characters of date and six of
// ending make 13, and that length test comes first so that the fixed positions after it exist.
bool is_month_file(std::string_view name) {
    // YYYY-MM.jsonl
    if (name.size() != 13 || name.substr(7) != ".jsonl" || name[4] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6})
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// For an errno of 0 strerror would speak of success, so an I/O error is named instead.
std::string system_words(int e) { return std::strerror(e ? e : EIO); }

}  // namespace

// The order of the fields is part of the format, because the hash covers the exact bytes, and the
// hash field must come last, where parse_entry looks for it. append_entry calls this twice for one
// entry: with `hash` empty to compute it, then with it filled in.
std::string entry_text(const Entry& e) {
    std::string out = "{";
    put_number(out, "seq", (long long)e.seq);
    put_field(out, "prev", e.prev);
    put_field(out, "time", e.time);
    put_field(out, "user", e.user);
    put_field(out, "host", e.host);
    put_field(out, "program", e.program);
    put_field(out, "version", e.version);
    put_field(out, "port", e.port);
    put_field(out, "device", e.device);
    put_number(out, "speed", e.speed);
    put_number(out, "relay", e.relay);
    put_field(out, "model", e.model);
    put_field(out, "identification", e.identification);
    put_field(out, "kind", e.kind);
    // Entries count from 1, so 0 means no reference. The field is then left out, and count_of
    // gives 0 again on reading.
    if (e.of) put_number(out, "of", (long long)e.of);
    put_field(out, "what", e.what);
    put_field(out, "title", e.title);
    // Result and code are written only beside a status; without one they are dropped, and the
    // entry read back has code -1.
    if (!e.status.empty()) {
        put_field(out, "status", e.status);
        put_field(out, "result", e.result);
        put_number(out, "code", e.code);
    }
    out += ",\"items\":[";
    for (size_t i = 0; i < e.items.size(); ++i) {
        const Item& it = e.items[i];
        std::string o = "{";
        put_field(o, "label", it.label);
        put_field(o, "unit", it.unit);
        put_field(o, "before", it.before);
        put_field(o, "sent", it.sent);
        if (e.kind == "outcome") put_field(o, "read", it.read);
        out += (i ? "," : "") + o + "}";
    }
    out += "],\"files\":[";
    for (size_t i = 0; i < e.files.size(); ++i) {
        std::string o = "{";
        put_field(o, "role", e.files[i].role);
        put_field(o, "name", e.files[i].name);
        put_field(o, "sha256", e.files[i].sha256);
        out += (i ? "," : "") + o + "}";
    }
    out += "]";
    out += HASH_FIELD;
    out += e.hash;
    out += "\"}";
    return out;
}

// Hashes the line as if its object ended before the hash field: {"seq":1,...,"hash":"..."} counts
// as {"seq":1,...}. What the field holds thus has no effect, and the same function serves both to
// make a hash and to test one.
std::string line_hash(std::string_view line) {
    size_t at = line.rfind(HASH_FIELD);
    os::Sha256 h;
    h.add(line.substr(0, at == std::string_view::npos ? line.size() : at));
    h.add("}");
    return h.hex();
}

std::optional<Entry> parse_entry(std::string_view line) {
    // The line ends in its own hash: ,"hash":"<64 digits>"}
    const size_t tail = HASH_FIELD.size() + HASH_DIGITS + 2;
    // The tail is 9 characters of field name and punctuation, 64 digits and the closing quote and
    // brace, 75 in all. The length test must come first, as the subtractions would wrap round on a
    // shorter line.
    if (line.size() < tail + 1 || line.substr(line.size() - tail, HASH_FIELD.size()) != HASH_FIELD ||
        line.substr(line.size() - 2) != "\"}")
        return std::nullopt;
    std::string_view hash = line.substr(line.size() - HASH_DIGITS - 2, HASH_DIGITS);
    // Tested before the JSON is parsed, so a line with altered bytes goes no further. A match
    // shows only that the line agrees with itself; whether it stands in the right place is tested
    // by check_journal.
    if (!is_hash(hash) || line_hash(line) != hash) return std::nullopt;
    Value v;
    if (!Parser(line).whole(v) || v.type != Value::object) return std::nullopt;
    Entry e;
    bool ok = true;
    // The limit lies below 2^53, up to which a double holds every whole number exactly, so no
    // entry number is rounded on its way through Value.
    e.seq = count_of(v, "seq", 9.0e15, ok);
    e.prev = text_of(v, "prev");
    e.hash = std::string(hash);
    e.time = text_of(v, "time");
    e.user = text_of(v, "user");
    e.host = text_of(v, "host");
    e.program = text_of(v, "program");
    e.version = text_of(v, "version");
    e.port = text_of(v, "port");
    e.device = text_of(v, "device");
    e.speed = uint32_t(count_of(v, "speed", 4294967295.0, ok));
    e.relay = int(count_of(v, "relay", 65535, ok));
    e.model = text_of(v, "model");
    e.identification = text_of(v, "identification");
    e.kind = text_of(v, "kind");
    e.of = count_of(v, "of", 9.0e15, ok);
    e.what = text_of(v, "what");
    e.title = text_of(v, "title");
    e.status = text_of(v, "status");
    e.result = text_of(v, "result");
    // Not read with count_of, which would refuse the legitimate -1. A code outside the range
    // leaves the default -1 and does not cost the entry.
    if (const Value* c = v.get("code"); c && c->type == Value::number && c->n >= -1 && c->n <= 65535)
        e.code = int(c->n);
    if (const Value* items = v.get("items"); items && items->type == Value::array) {
        for (const Value& i : items->items)
            e.items.push_back({text_of(i, "label"), text_of(i, "unit"), text_of(i, "before"), text_of(i, "sent"),
                               text_of(i, "read")});
    }
    if (const Value* files = v.get("files"); files && files->type == Value::array) {
        for (const Value& f : files->items)
            e.files.push_back({text_of(f, "role"), text_of(f, "name"), text_of(f, "sha256")});
    }
    // An absent seq reads as 0 without clearing `ok`, hence its own test. The other texts may be
    // missing, but without a well-formed `prev` the entry could not be linked.
    if (!ok || e.seq == 0 || !is_hash(e.prev)) return std::nullopt;
    return e;
}

std::string journal_directory(const std::string& suite_dir) {
    const char* named = std::getenv("TELVARA_JOURNAL");
    // A variable set to empty text counts as not set.
    if (named && *named) return named;
    return suite_dir + "/JOURNAL";
}

std::vector<std::string> journal_files(const std::string& directory) {
    std::vector<std::string> names;
    // A directory that cannot be opened gives the same empty list as one without month files.
    DIR* d = ::opendir(directory.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d))
        if (is_month_file(e->d_name)) names.emplace_back(e->d_name);
    ::closedir(d);
    // readdir promises no order. As year and month have fixed widths, order by text is order by
    // time, which the chain needs.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The lines of one journal file; false (and `unusable` set) when it cannot be read.
bool read_lines(const std::string& directory, const std::string& name, std::vector<Line>& lines,
                std::string& unusable) {
    std::string path = directory + "/" + name;
    struct stat st {};
    // A link in the journal is no journal file.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        unusable = name + ": " + os::file_fault_text(os::FileFault::not_regular, 0);
        return false;
    }
    os::FileBytes file = os::read_data_file(path, JOURNAL_FILE_MAX);
    if (!file.ok()) {
        unusable = name + ": " + os::file_fault_text(file.fault, file.system_error);
        return false;
    }
    std::string_view all(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    size_t number = 0;
    // Blank lines give no Line but are counted, so `number` is the line's true position in the
    // file. Text after the last '\n' is taken as a line too. Where parse_entry finds no entry the
    // line is kept all the same, for the callers to judge.
    while (!all.empty()) {
        size_t end = all.find('\n');
        std::string_view text = all.substr(0, end);
        ++number;
        if (!text.empty()) {
            Line l;
            l.file = name;
            l.number = number;
            l.text = std::string(text);
            l.entry = parse_entry(text);
            lines.push_back(std::move(l));
        }
        if (end == std::string_view::npos) break;
        all.remove_prefix(end + 1);
    }
    return true;
}

// The directory, made when it is not there; a link or anything but a directory is refused.
AppendFault open_directory(const std::string& directory, int& fd) {
    struct stat st {};
    if (::lstat(directory.c_str(), &st) != 0) {
        if (errno != ENOENT) return {AppendFault::directory, directory + ": " + system_words(errno)};
        // EEXIST is no failure here: another program may have made the directory since the lstat.
        if (::mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST)
            return {AppendFault::directory, directory + ": " + system_words(errno)};
    } else if (!S_ISDIR(st.st_mode)) {
        return {AppendFault::directory, directory + ": " + system_words(ENOTDIR)};
    }
    // The flags repeat the test at the moment of opening, in case the path was replaced after the
    // lstat. On success the caller owns `fd` and must close it.
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {AppendFault::directory, directory + ": " + system_words(errno)};
    return {};
}

}  // namespace

// The lock comes before the search for the last entry: two programs that both found 41 last would
// both write 42. It is held on the directory, not on a month file, so it also covers the step from
// one month to the next. Once it is held, faults leave the loop with break instead of returning,
// so that the unlock and close at the end are reached.
AppendFault append_entry(const std::string& directory, Entry& entry) {
    int dfd = -1;
    if (AppendFault f = open_directory(directory, dfd); !f.ok()) return f;
    // Another program appending now finishes first: the chain takes one entry at a time.
    while (::flock(dfd, LOCK_EX) != 0 && errno == EINTR) {}
    AppendFault fault;
    // These values stand when no month file has a line: the entry is then the first of the chain.
    entry.seq = 1;
    entry.prev = NO_ENTRY;
    std::vector<std::string> names = journal_files(directory);
    // Goes from the newest month back, passing over files without lines, and the first file with
    // lines decides. If its last line holds no entry there is no hash to link to, and nothing is
    // appended. After entry 41 the new one gets seq 42 and the hash of 41 as its `prev`.
    for (size_t k = names.size(); k-- > 0;) {
        std::vector<Line> lines;
        std::string unusable;
        if (!read_lines(directory, names[k], lines, unusable)) {
            fault = {AppendFault::damaged, unusable};
            break;
        }
        if (lines.empty()) continue;
        const Line& last = lines.back();
        if (!last.entry) {
            fault = {AppendFault::damaged, last.file + ":" + std::to_string(last.number)};
            break;
        }
        entry.seq = last.entry->seq + 1;
        entry.prev = last.entry->hash;
        break;
    }
    if (fault.ok()) {
        // seq and prev must be set by now, as the hash covers them. The line is then built again
        // to carry the result.
        entry.hash.clear();
        entry.hash = line_hash(entry_text(entry));
        std::string line = entry_text(entry) + "\n";
        // The month is taken from the entry's own time, not from the clock: "2027-01-04T20:15:00Z"
        // goes to 2027-01.jsonl.
        std::string month = entry.time.size() >= 7 ? entry.time.substr(0, 7) : "0000-00";
        os::SaveOutcome saved = os::append_file(directory + "/" + month + ".jsonl", line.data(), line.size());
        if (!saved.ok()) fault = {AppendFault::write, month + ".jsonl: " + os::save_fault_text(saved)};
    }
    ::flock(dfd, LOCK_UN);
    ::close(dfd);
    return fault;
}

Reading read_journal(const std::string& directory) {
    Reading r;
    // Ends at the first file that cannot be read, since the lines after the gap could not be
    // linked to those before it. The lines already gathered are kept.
    for (const std::string& name : journal_files(directory))
        if (!read_lines(directory, name, r.lines, r.unusable)) break;
    return r;
}

// An unreadable file counts against the journal even when the lines before it link up.
bool Check::intact() const { return findings.empty() && unusable.empty(); }

// Walks the lines with the number and hash the next one must have, and stops at the first break,
// because what follows has nothing sure to be compared with. After a break `head` stays empty, the
// named files are not looked at, and `entries` counts the lines that came before it.
Check check_journal(const Reading& reading) {
    Check c;
    c.unusable = reading.unusable;
    std::string prev = NO_ENTRY;
    uint64_t expected = 1;
    for (const Line& l : reading.lines) {
        if (!l.entry) {
            c.findings.push_back({Finding::changed, l.file, l.number, 0, expected});
            return c;
        }
        const Entry& e = *l.entry;
        // If entry 5 is removed, the line of entry 6 arrives while 5 is expected and is reported
        // with seq 6 and expected 5. Comparing `prev` as well catches an entry with the right
        // number that was linked to a different predecessor.
        if (e.seq != expected || e.prev != prev) {
            // The line's own hash is right: it stands where another entry should (or the one
            // before it is not the one it followed).
            c.findings.push_back({Finding::out_of_place, l.file, l.number, e.seq, expected});
            return c;
        }
        ++c.entries;
        ++expected;
        prev = e.hash;
    }
    // A journal without entries has an empty head, not the 64 zeros.
    c.head = prev == NO_ENTRY ? std::string() : prev;
    // The files the entries name hold what they held then.
    std::map<std::string, std::string> latest;
    // Later entries overwrite earlier ones, so a file written and named several times is compared
    // with its last recorded hash. Every `entry` is present here, as the loop above returns at a
    // line without one.
    for (const Line& l : reading.lines)
        for (const FileMark& f : l.entry->files)
            if (!f.name.empty()) latest[f.name] = f.sha256;
    for (const auto& [name, sha] : latest) {
        struct stat st {};
        if (::stat(name.c_str(), &st) != 0) {
            c.findings.push_back({Finding::file_missing, name});
            continue;
        }
        // A file that exists but cannot be read hashes to an empty string, so it is reported as
        // changed unless the recorded hash was empty too.
        if (file_sha256(name) != sha) c.findings.push_back({Finding::file_changed, name});
    }
    return c;
}

// The result points into `reading`, which must outlive it and keep its lines unchanged. Lines
// without an entry are skipped and the chain is not tested here.
std::vector<Write> journal_writes(const Reading& reading, int relay, std::string_view since, std::string_view device) {
    std::vector<Write> writes;
    // Maps an opening's seq to its index in `writes`; an index stays good when the vector grows
    // and moves its elements.
    std::map<uint64_t, size_t> by_seq;
    for (const Line& l : reading.lines) {
        if (!l.entry) continue;
        const Entry& e = *l.entry;
        if (e.kind == "outcome") {
            // An outcome is not filtered itself: if its opening was left out, the lookup fails and
            // the outcome goes with it. Should two outcomes name one opening, the first is kept.
            auto it = by_seq.find(e.of);
            if (it != by_seq.end() && !writes[it->second].outcome) writes[it->second].outcome = &e;
            continue;
        }
        if (relay >= 0 && e.relay != relay) continue;
        if (!device.empty() && e.device != device) continue;
        // Compares only as many characters as `since` has. With "2027-01-04", a time of
        // "2027-01-04T20:15:00Z" is cut to the same ten characters and kept, while one from
        // 2027-01-03 sorts before it and is dropped.
        if (!since.empty() && e.time.substr(0, since.size()) < since) continue;
        by_seq[e.seq] = writes.size();
        writes.push_back({&e, nullptr});
    }
    return writes;
}

std::string file_sha256(const std::string& path) {
    os::FileBytes file = os::read_data_file(path, NAMED_FILE_MAX);
    if (!file.ok()) return {};
    os::Sha256 h;
    h.add(file.bytes.data(), file.bytes.size());
    return h.hex();
}

}  // namespace journal

// The path is stored in absolute form because check_journal opens it later, perhaps from another
// working directory. The hash is taken now, so it records the content at the time of naming; it is
// empty if the file cannot be read.
void WriteJournal::name_file(const std::string& role, const std::string& path) {
    std::string absolute = os::resolve_path(path);
    if (absolute.empty() || absolute[0] != '/') {
        char here[4096];
        if (::getcwd(here, sizeof here)) absolute = std::string(here) + "/" + absolute;
    }
    files_.push_back({role, absolute, journal::file_sha256(path)});
}
