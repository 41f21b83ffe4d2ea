/*
 * Moves a relay's settings between their forms: the settings file, a SettingsDocument in memory,
 * and JSON, CSV or printable text. A document holds a list of groups and, at the same positions, a
 * copy of each group's bytes. Files and imported values are read and built through the catalogue's
 * storage, which the whole program shares, so load_settings, save_settings and import_settings
 * each take a StorageLoan and copy the values in or out while it lasts. The exports work from the
 * document's own blocks, with each value checked against the model's rule by document_item. An
 * import collects its refusals and throws them together, so no half-filled document comes out.
 */
#include "cli/settings_document.h"

#include <sys/stat.h>
#include <time.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "catalogue/relay_value.h"
#include "catalogue/rule_for_model.h"
#include "catalogue/storage_loan.h"
#include "catalogue/value_check.h"
#include "catalogue/value_rules.h"
#include "catalogue/value_text.h"
#include "cli/commands.h"
#include "cli/csv.h"
#include "message_names.h"
#include "model/menu_selection.h"
#include "os/data_file.h"
#include "os/save_file.h"
#include "settings/relay_copies.h"
#include "settings/relay_journal.h"
#include "settings/settings_files.h"
#include "settings/write_check.h"
#include "text/catalog.h"
#include "text/cp437.h"

namespace cli {

namespace {

// Strips blanks only, not tabs or line ends. Text of nothing but blanks gives an empty string.
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string utf8(const std::string& cp437) { return text::cp437_to_utf8(cp437); }

std::string time_text(std::time_t t, const char* format) {
    std::tm tm{};
    // UTC, whatever the zone of the machine; the formats that end in "Z" rely on it.
    gmtime_r(&t, &tm);
    // The longest format in use gives 20 characters. A new one has to fit in 31, since strftime
    // leaves the buffer undefined when it does not.
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

std::span<uint8_t> value_bytes(const GroupRecord& group, const ItemDescriptor& item) {
    std::span<const uint8_t> b = item_bytes(group, item);
    // The const is cast away so that put_value can write into the group's storage. Call it only
    // while that storage is on loan.
    return {const_cast<uint8_t*>(b.data()), b.size()};
}

// The names of an item's options, in the order of their values.
std::vector<std::string> option_names(const ItemDescriptor& item) {
    std::vector<std::string> names;
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    if (!options) return names;
    // put_value takes the position of a name as the value to store. An entry without a label
    // therefore keeps its place as an empty name; leaving it out would shift the options after it.
    int kind = item.kind & KIND_MASK;
    if (kind == KIND_ONE_OF_EIGHT)
        for (int k = 0; k < 8; ++k)
            names.push_back(options[k].label ? utf8(option_text(kind, options[k], ValueLayout::list)) : std::string());
    else if (kind == KIND_OPTION)
        for (int k = 0; k < option_list_length(options); ++k)
            names.push_back(utf8(option_text(kind, options[k], ValueLayout::list)));
    return names;
}

// A status item's bits by their names, with the state each is in ("Phase A", "Pickup"), as the
// group display shows them.
std::vector<std::pair<std::string, std::string>> status_bits(const GroupRecord& group, const ItemDescriptor& item,
                                                             std::span<const uint8_t> block) {
    std::vector<std::pair<std::string, std::string>> out;
    const OptionEntry* options = static_cast<const OptionEntry*>(item.rule);
    // The state comes from the block handed in, which may be a document's copy, and not from the
    // group's storage.
    std::span<const uint8_t> b = item_bytes_in(group, item, block);
    if (!options || (item.kind & KIND_MASK) != KIND_STATUS_BITS) return out;
    // A bit whose entry a later status item's table also holds (two items' tables may overlap by
    // an entry) is that later item's: the display draws the later item over it, so the bit is
    // named once, with the state the display shows.
    auto held_later = [&](const OptionEntry* entry) {
        // Walks on from the item's own address, so `item` must be an element of group.items; a
        // copy of the descriptor would send this loop through unrelated memory.
        for (const ItemDescriptor* later = &item + 1; later < group.items + group.item_count; ++later) {
            if ((later->kind & KIND_MASK) != KIND_STATUS_BITS || !later->rule) continue;
            const OptionEntry* first = static_cast<const OptionEntry*>(later->rule);
            // A table has one entry for each bit, so an item of count 2 covers 16 entries from its
            // first.
            if (entry >= first && entry < first + size_t(later->count) * 8) return true;
        }
        return false;
    };
    // The leading :: calls the global function of this name, not this one.
    for (const StatusBit& bit : ::status_bits(value_shape(item), b))
        if (!held_later(bit.entry))
            out.emplace_back(utf8(trimmed(text::device_text(bit.entry->label))), utf8(trimmed(status_bit_state(bit))));
    return out;
}

// The value of an item as JSON: numbers as numbers, options by their names, the rest as the
// screens show it.
nlohmann::ordered_json item_json_value(const GroupRecord& group, const ItemDescriptor& item,
                                       std::span<const uint8_t> block) {
    std::span<const uint8_t> b = item_bytes_in(group, item, block);
    // Copied byte by byte because a value in a block need not be aligned for its type. The
    // argument gives the type and the zero to start from.
    auto read = [&](auto v) {
        std::memcpy(&v, b.data(), std::min(sizeof v, b.size()));
        return v;
    };
    switch (item.kind & KIND_MASK) {
    case KIND_REAL:
        // In the numeric cases a value with too few bytes leaves the switch and is given as text
        // instead.
        if (b.size() >= 4) {
            // The shortest decimal that is the stored real ("4.9", not 4.900000095...).
            char buf[32];
            float f = read(float{});
            // One byte of the buffer is held back for the terminator set below, which strtod
            // needs. The detour matters: 4.9 stored as a float and widened directly to double
            // would be exported with its rounding error.
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, f);
            // JSON has no way to write infinity or NaN, so these become null.
            if (ec != std::errc() || !std::isfinite(f)) return nullptr;
            *end = 0;
            return std::strtod(buf, nullptr);
        }
        break;
    case KIND_LONG:
        if (b.size() >= 4) return read(int32_t{});
        break;
    case KIND_WORD:
        if (b.size() >= 2) return read(int16_t{});
        break;
    case KIND_BYTE:
        if (!b.empty()) return int(b[0]);
        break;
    case KIND_STATUS_BITS: {
        // Bits are keyed by name: if two had the same name, the later one's state would stand.
        nlohmann::ordered_json bits = nlohmann::ordered_json::object();
        for (auto& [name, state] : status_bits(group, item, block)) bits[name] = state;
        return bits;
    }
    default: break;
    }
    return utf8(item_value_text(group, item, block));
}

// The name of a breach as the JSON export gives it.
const char* rule_breach_name(RuleBreach breach) {
    // These words are written to the "fault" field of the JSON export, so changing one changes the
    // format for its readers.
    switch (breach) {
    case RuleBreach::below_range: return "below_range";
    case RuleBreach::above_range: return "above_range";
    case RuleBreach::not_in_list: return "not_in_list";
    case RuleBreach::no_relay_form: return "no_relay_form";
    case RuleBreach::option_not_in_table: return "option_not_in_table";
    case RuleBreach::bit_outside_mask: return "bit_outside_mask";
    case RuleBreach::unknown: return "unknown";
    }
    return "unknown";
}

std::string number_text(double d) {
    char buf[32];
    // Six significant digits, for notes to the user and not for storing: 1234567 comes out as
    // 1.23457e+06.
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
}

// One value to import: where it was given and what it is.
struct Given {
    std::string group;
    long long index = -1;
    nlohmann::ordered_json value;
    std::string where;  // "P.3" or the CSV line
};

bool whole_number(const nlohmann::ordered_json& v, long long& out) {
    // Takes a JSON integer, a JSON float without a fraction (5.0), or a string holding a decimal
    // number. The last is how each CSV cell arrives.
    if (v.is_number_integer()) {
        out = v.get<long long>();
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // Below 1e15 a double still holds every whole number exactly, and the cast to long long
        // cannot overflow.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            out = (long long)d;
            return true;
        }
        return false;
    }
    if (v.is_string()) {
        std::string s = trimmed(v.get<std::string>());
        if (s.empty()) return false;
        char* end = nullptr;
        // strtoll reports overflow only through errno, which it never resets itself, so it is
        // cleared first.
        errno = 0;
        long long n = std::strtoll(s.c_str(), &end, 10);
        // Characters left after the number refuse it: "12x" is not read as 12.
        if (errno || *end) return false;
        out = n;
        return true;
    }
    return false;
}

bool real_number(const nlohmann::ordered_json& v, double& out) {
    if (v.is_number()) {
        out = v.get<double>();
        return std::isfinite(out);
    }
    if (!v.is_string()) return false;
    std::string s = trimmed(v.get<std::string>());
    // "4,9" is read as 4.9. A separator for thousands is not understood: "1.234,5" becomes
    // "1.234.5", where strtod stops at the second point, and is refused.
    for (char& c : s)
        if (c == ',') c = '.';  // the form takes either
    // strtod would also take "inf", "nan" and hexadecimal; the list of characters keeps those out.
    if (s.empty() || s.find_first_not_of("+-.0123456789eE") != std::string::npos) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // An exponent too large, such as 1e999, gives infinity and is refused here.
    return *end == 0 && std::isfinite(out);
}

// Puts `v` into the item's storage; the reason it was refused, or "".
std::string put_value(const GroupRecord& group, const ItemDescriptor& item, const std::string& model,
                      const nlohmann::ordered_json& v, std::vector<std::string>* notes, const std::string& where) {
    // The rule may differ between models, so it is looked up for the model being imported. Numbers
    // and text are stored first and checked in the storage, so a refused one stays there; that
    // does no harm as import_settings throws when anything was refused.
    const void* rule = rule_for_model(item, model.c_str());
    std::span<uint8_t> bytes = value_bytes(group, item);
    if (bytes.empty()) return message(msg::CLI_NOT_IMPORTABLE);
    // Some verdicts are clearer with the permitted range after them; it is added when the verdict
    // calls for it and the rule has one.
    auto refusal = [&](ValueVerdict verdict) {
        std::string reason = message(verdict_message(verdict));
        std::string range = rule_range_text(item, rule);
        if (verdict_shows_range(verdict) && !range.empty()) reason += " " + range;
        return reason;
    };
    // The same for input that is not a number of the right kind, where there is no verdict yet.
    auto with_range = [&](int msg) {
        std::string reason = message(msg);
        std::string range = rule_range_text(item, rule);
        return range.empty() ? reason : reason + " " + range;
    };
    switch (item.kind & KIND_MASK) {
    case KIND_REAL:
    case KIND_LONG:
    case KIND_WORD: {
        int kind = item.kind & KIND_MASK;
        if (kind == KIND_REAL) {
            double d;
            if (!real_number(v, d)) return with_range(msg::REAL_NUMBER_ONLY);
            // The limit lies under the largest float, about 3.4e38, so the conversion below stays
            // finite.
            if (std::fabs(d) > 3.0e38 || bytes.size() < 4) return refusal(rule_refusal(item));
            float f = float(d);
            std::memcpy(bytes.data(), &f, 4);
        } else {
            long long n;
            // Text, a fraction or null ends here, before the storage is touched.
            if (!whole_number(v, n)) return with_range(msg::WHOLE_NUMBERS_ONLY);
            if (kind == KIND_LONG) {
                // The limits are tested on the wide number, before it is narrowed.
                if (n < INT32_MIN || n > INT32_MAX || bytes.size() < 4) return refusal(rule_refusal(item));
                int32_t x = int32_t(n);
                std::memcpy(bytes.data(), &x, 4);
            } else {
                // Without this test 40000 would be stored as -25536.
                if (n < INT16_MIN || n > INT16_MAX || bytes.size() < 2) return refusal(rule_refusal(item));
                int16_t x = int16_t(n);
                std::memcpy(bytes.data(), &x, 2);
            }
        }
        // Read back from the storage, so it is the value as stored, before settling may change it.
        double before = number_value(item);
        bool moved = false;
        // Settling checks the number against the rule and may move it to another value in the
        // storage. A move is not a refusal; it is reported as "old -> new" in the notes, if the
        // caller wants them.
        ValueVerdict verdict = settle_number_value(&group, item, rule, &moved);
        if (verdict != ValueVerdict::stands) return refusal(verdict);
        if (moved && notes)
            notes->push_back(where + ": " + number_text(before) + " -> " + number_text(number_value(item)));
        return {};
    }
    case KIND_BYTE: {
        long long n;
        if (!whole_number(v, n)) return with_range(msg::WHOLE_NUMBERS_ONLY);
        // A negative number goes straight to a refusal, as it would turn into a huge unsigned one.
        // Large ones are capped so they cannot wrap: 4294967301 is checked as 65535, not as 5.
        ValueVerdict verdict =
            n < 0 ? rule_refusal(item) : check_byte_value(item, rule, unsigned(std::min(n, 65535LL)));
        if (verdict != ValueVerdict::stands) return refusal(verdict);
        bytes[0] = uint8_t(n);
        return {};
    }
    case KIND_ONE_OF_EIGHT:
    case KIND_OPTION: {
        // Options are taken by name only; a bare number is refused even if it is the stored value.
        if (!v.is_string()) return message(msg::NOT_IN_LIST);
        std::vector<std::string> names = option_names(item);
        std::string name = trimmed(v.get<std::string>());
        for (size_t k = 0; k < names.size(); ++k) {
            // Unlabelled places are skipped, so an empty cell cannot choose one. Names must match
            // exactly, capitals included, and the first match wins.
            if (names[k].empty() || names[k] != name) continue;
            // For the third name, k = 2, an option list stores 2, while a one-of-eight item stores
            // the single bit 0x80 >> 2 = 0x20.
            uint8_t x = (item.kind & KIND_MASK) == KIND_OPTION ? uint8_t(k) : uint8_t(0x80 >> k);
            // Clears the second byte too where the item has one, so that nothing of an older value
            // stays beside the new one.
            std::memset(bytes.data(), 0, std::min<size_t>(bytes.size(), 2));
            bytes[0] = x;
            return {};
        }
        return message(msg::NOT_IN_LIST);
    }
    case KIND_BITS:
    case KIND_BIT_LIST: {
        if (!v.is_string()) return message(msg::CLI_NOT_IMPORTABLE);
        std::string s = v.get<std::string>();
        // A count of 0 is taken as one byte, and the item's own storage is the upper limit.
        size_t n = std::min<size_t>(bytes.size(), std::max<uint16_t>(item.count, 1));
        // Exactly eight digits for each byte are required, neither fewer nor more.
        if (s.size() != 8 * n || s.find_first_not_of("01") != std::string::npos)
            return message(msg::CLI_NOT_IMPORTABLE);
        for (size_t k = 0; k < n; ++k) {
            uint8_t b = 0;
            // The first digit is the highest bit: "00000101" gives 5.
            for (int bit = 0; bit < 8; ++bit) b = uint8_t(b << 1 | (s[k * 8 + size_t(bit)] == '1'));
            bytes[k] = b;
        }
        return {};
    }
    case KIND_TEXT: {
        if (!v.is_string()) return message(msg::CLI_NOT_IMPORTABLE);
        // Converted before its length is tested, because the limit is in stored bytes: an "é"
        // takes two bytes in UTF-8 but one in CP437.
        std::string s = text::utf8_to_cp437(v.get<std::string>());
        if (s.size() > bytes.size() || s.size() > item.count || s.find('\0') != std::string::npos)
            return message(msg::CLI_NOT_IMPORTABLE);
        // Zeroed first, so a shorter text leaves no remains of a longer one behind it.
        std::memset(bytes.data(), 0, bytes.size());
        std::memcpy(bytes.data(), s.data(), s.size());
        ValueVerdict verdict = check_text_value(item, rule);
        if (verdict != ValueVerdict::stands) return refusal(verdict);
        return {};
    }
    default: return message(msg::CLI_NOT_IMPORTABLE);
    }
}

std::string item_name(const GroupRecord& group, size_t index) {
    // Gives the group's letter, the item's position and its label, as in "P.3 Label", so a message
    // points to the value in the exports too.
    return std::string(1, group.code) + "." + std::to_string(index) + " " + utf8(item_label_text(group.items[index]));
}

std::vector<Given> givens_from_json(const std::string& bytes, std::string& model) {
    // The last argument turns parse exceptions off; bad JSON comes back as a discarded value and
    // gets the Failure below.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw Failure{EXIT_FILE, message(msg::CLI_UNREADABLE_FILE) + ": JSON"};
    // A file without a model is accepted here, since the caller may name one; import_settings
    // refuses if neither does.
    if (doc.contains("model") && doc["model"].is_string()) model = doc["model"].get<std::string>();
    if (!doc.contains("groups") || !doc["groups"].is_object())
        throw Failure{EXIT_FILE, message(msg::CLI_UNREADABLE_FILE) + ": \"groups\""};
    std::vector<Given> out;
    for (auto& [code, items] : doc["groups"].items()) {
        if (!items.is_array()) throw Failure{EXIT_FILE, message(msg::CLI_UNREADABLE_FILE) + ": " + shown(code)};
        // The presence of each key is tested before it is read, because reading a missing key of a
        // const object is not allowed. A null value passes, and put_value refuses it later with
        // the item's name.
        for (const nlohmann::ordered_json& e : items) {
            Given g;
            g.group = code;
            if (!e.is_object() || !e.contains("index") || !e["index"].is_number_integer() || !e.contains("value"))
                throw Failure{EXIT_FILE,
                              message(msg::CLI_UNREADABLE_FILE) + ": " + shown(code) + " " + shown(e.dump())};
            g.index = e["index"].get<long long>();
            g.value = e["value"];
            g.where = shown(code) + "." + std::to_string(g.index);
            out.push_back(std::move(g));
        }
    }
    return out;
}

std::vector<Given> givens_from_csv(const std::string& bytes, std::string& model) {
    std::vector<std::vector<std::string>> rows = csv_rows(bytes);
    std::vector<Given> out;
    if (rows.empty()) throw Failure{EXIT_FILE, message(msg::CLI_UNREADABLE_FILE) + ": CSV"};
    // The heading names the columns; those needed are model, group, index and value.
    std::map<std::string, size_t> column;
    // Columns are found by their heading, so their order is free and extra ones are ignored. Of
    // two with the same heading the last counts.
    for (size_t i = 0; i < rows[0].size(); ++i) column[rows[0][i]] = i;
    for (const char* needed : {"model", "group", "index", "value"})
        if (!column.count(needed)) throw Failure{EXIT_FILE, message(msg::CLI_UNREADABLE_FILE) + ": CSV " + needed};
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        // A row shorter than the heading gives empty cells instead of reading past its end.
        auto cell = [&](const char* name) { return column[name] < row.size() ? row[column[name]] : std::string(); };
        Given g;
        g.where = "line " + std::to_string(r + 1);
        g.group = cell("group");
        long long index;
        // An index that is missing or not a whole number ends the import at once, unlike a bad
        // value, which is collected with the others.
        if (!whole_number(cell("index"), index))
            throw Failure{EXIT_FILE, message(msg::CLI_UNREADABLE_FILE) + ": CSV " + g.where};
        g.index = index;
        g.value = cell("value");
        // The last row that names a model decides.
        if (!cell("model").empty()) model = cell("model");
        out.push_back(std::move(g));
    }
    return out;
}

}  // namespace

std::span<const uint8_t> SettingsDocument::block(const GroupRecord& group) const {
    // Groups are matched by address, not by code. A group the document does not hold gives an
    // empty span, so callers should ask for groups from doc.groups.
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i] == &group) return blocks[i];
    return {};
}

std::string utc_now() { return time_text(std::time(nullptr), "%Y-%m-%dT%H:%M:%SZ"); }
std::string utc_stamp() { return time_text(std::time(nullptr), "%Y%m%dT%H%M%SZ"); }

std::string utc_now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::string text = time_text(ts.tv_sec, "%Y-%m-%dT%H:%M:%S");
    char ms[8];
    // The nanoseconds are cut to milliseconds, not rounded: 987654321 gives ".987Z". Rounding up
    // could give 1000, which does not fit the three digits.
    std::snprintf(ms, sizeof ms, ".%03dZ", int(ts.tv_nsec / 1000000));
    return text + ms;
}

int find_model(const Environment& env, const std::string& model) {
    char identification[24] = {};
    // Builds an identification like the one a relay sends, so that the same matching serves both:
    // 9 blanks and then up to 15 characters of model name make the 24 bytes. The answer is a
    // position from 1, or 0 for no match.
    std::memset(identification, ' ', 9);
    std::memcpy(identification + 9, model.data(), std::min<size_t>(model.size(), 15));
    char matched[MODEL_NAME_SIZE];
    return match_identification(env.models.names, identification, matched);
}

bool same_model(const std::string& a, const std::string& b) {
    // Both copies start zeroed and the last byte is never written, so long names are cut and still
    // end in a zero.
    ModelNameCopy ma{}, mb{};
    std::memcpy(ma, a.data(), std::min<size_t>(a.size(), MODEL_NAME_SIZE - 1));
    std::memcpy(mb, b.data(), std::min<size_t>(b.size(), MODEL_NAME_SIZE - 1));
    // Only the answer 1 counts as the same model; another nonzero answer does not.
    return models_compatible(ma, mb) == 1;
}

SettingsDocument document_of(const std::vector<GroupRecord*>& groups) {
    SettingsDocument doc;
    doc.groups = groups;
    // The bytes are copied, so the document keeps its values after the storage is given back or
    // overwritten.
    for (GroupRecord* g : groups) doc.blocks.emplace_back(g->storage, g->storage + g->size);
    return doc;
}

void put_into_storage(const SettingsDocument& doc) {
    // The reverse of document_of. It overwrites the shared storage, so the caller must hold a loan
    // on these groups. The smaller of the two sizes is copied, so neither side is overrun.
    for (size_t i = 0; i < doc.groups.size(); ++i)
        std::memcpy(doc.groups[i]->storage, doc.blocks[i].data(),
                    std::min<size_t>(doc.blocks[i].size(), doc.groups[i]->size));
}

SettingsDocument load_settings(const Environment& env, const std::string& path, const std::string& shown_name) {
    auto fail = [&](const std::string& why) { return Failure{EXIT_FILE, shown(shown_name) + ": " + why}; };
    // The file is read in two steps: the header names the model, the model decides the groups, and
    // only the groups tell how long a full file is.
    os::FileBytes head = os::read_data_file_start(path, SETTINGS_HEADER_SIZE);
    if (!head.ok()) throw fail(os::file_fault_text(head.fault, head.system_error));
    if (head.bytes.size() < SETTINGS_HEADER_SIZE) throw fail(message(msg::CLI_SHORT_FILE));
    // The length is bounded, since the name in the file need not end in a zero.
    std::string model(
        reinterpret_cast<const char*>(head.bytes.data()) + SETTINGS_MODEL_OFFSET,
        strnlen(reinterpret_cast<const char*>(head.bytes.data()) + SETTINGS_MODEL_OFFSET, MODEL_NAME_SIZE - 1));
    int position = find_model(env, model);
    if (position == 0) throw fail(shown(model) + ": " + message(msg::CLI_UNKNOWN_MODEL));
    MenuSelection selection;
    ModelDatabase& db = const_cast<ModelDatabase&>(env.database);
    if (read_menu_selection(db, env.models, position, selection) != SelectionFailure::none)
        throw fail(message(msg::NO_MEMORY));
    std::vector<GroupRecord*> groups = offered_settings_groups(selection);
    // Reads at most the size of a file with all the model's groups.
    os::FileBytes file = os::read_data_file_start(path, settings_file_size(groups));
    if (!file.ok()) throw fail(os::file_fault_text(file.fault, file.system_error));
    SettingsFiles files;
    ModelNameCopy run_model{}, file_model{};
    std::memcpy(run_model, model.data(), std::min<size_t>(model.size(), MODEL_NAME_SIZE - 1));
    std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    // The catalogue's storage is the one place a file is read into: on loan, for the reading.
    size_t whole = 0;
    SettingsLoad load;
    std::vector<GroupRecord*> held;
    SettingsDocument doc;
    {
        StorageLoan lent(groups);
        load = read_settings(files, bytes, run_model, file_model, groups, &whole);
        // `whole` is the number of groups read completely; they are the first ones, as a file
        // holds its groups in order.
        held.assign(groups.begin(), groups.begin() + long(whole));
        // Copied inside this block, because the values in the storage are the file's only while
        // the loan lasts.
        doc = document_of(held);
    }
    // The outcome is judged after the loan has ended, so the storage is already given back when
    // one of these throws.
    if (load == SettingsLoad::wrong_model) throw fail(message(msg::INVALID_FILE));
    if (load != SettingsLoad::loaded && load != SettingsLoad::short_file) throw fail(message(msg::CLI_SHORT_FILE));
    if (whole == 0) throw fail(message(msg::CLI_NO_GROUP));
    // A short file is accepted if it ends exactly between two groups. With three of five groups
    // its size equals that of the three, and the other two are listed as missing; one byte more
    // and it ends inside the fourth, which is named in the refusal.
    if (bytes.size() != settings_file_size(held) && load == SettingsLoad::short_file)
        throw fail(message(msg::CLI_ENDS_INSIDE_GROUP) + ": " + group_titles({groups[whole]}));
    doc.missing.assign(groups.begin() + long(whole), groups.end());
    doc.model = model;
    doc.source = shown_name;
    struct stat st {};
    // The time the file was last changed stands for the time of reading. It stays empty if stat
    // fails, and the printed text then leaves the line out.
    doc.read_at = stat(path.c_str(), &st) == 0 ? time_text(st.st_mtime, "%Y-%m-%dT%H:%M:%SZ") : "";
    return doc;
}

void save_settings(const SettingsDocument& doc, const std::string& path, const std::string& shown_name,
                   os::SaveMode mode) {
    // A file is built from the catalogue's storage: the document's values go there on loan.
    SettingsFiles files;
    std::vector<uint8_t> bytes;
    {
        // The loan covers both the copying in and the building of the bytes, and ends before any
        // output, which may be slow or fail.
        StorageLoan lent(doc.groups);
        put_into_storage(doc);
        bytes = settings_file_bytes(files, doc.model.c_str(), doc.groups);
    }
    // Either name may ask for standard output, and then no file is made and `mode` plays no part.
    if (is_standard_output(shown_name) || is_standard_output(path))
        return put_standard_output(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    os::SaveOutcome saved = os::save_file(path, bytes.data(), bytes.size(), mode);
    if (!saved.ok())
        throw Failure{EXIT_FILE,
                      shown(shown_name) + ": " + message(msg::FILE_INCOMPLETE) + ": " + os::save_fault_text(saved)};
}

nlohmann::ordered_json item_value(const GroupRecord& group, size_t index, std::span<const uint8_t> block) {
    return item_json_value(group, group.items[index], block);
}

std::string group_titles(const std::vector<GroupRecord*>& groups) {
    std::string out;
    for (const GroupRecord* g : groups)
        out += (out.empty() ? "" : ", ") + device_message(g->title) + " (" + std::string(1, g->code) + ")";
    return out;
}

bool item_shown(const GroupRecord& group, size_t index) {
    // The range is tested first, so an index from an import file can be passed in directly. A
    // presence of 0 hides an item from the exports and makes it impossible to import.
    return index < group.item_count && group.items[index].presence != 0;
}

ItemText item_text(const GroupRecord& group, size_t index, std::span<const uint8_t> block) {
    const ItemDescriptor& item = group.items[index];
    ItemText t;
    t.label = utf8(item_label_text(item));
    // Splits the unit off the label in place, so that both can stand in columns of their own.
    split_label_unit(t.label, t.unit);
    t.text = utf8(item_value_text(group, item, block));
    // Status items are spelled out bit by bit, "name: state", instead of the usual text of the
    // value.
    if ((item.kind & KIND_MASK) == KIND_STATUS_BITS) {
        std::string text;
        for (auto& [name, state] : status_bits(group, item, block))
            text += (text.empty() ? "" : ", ") + name + ": " + state;
        t.text = text;
    }
    return t;
}

DocumentItem document_item(const SettingsDocument& doc, const GroupRecord& group, size_t index) {
    DocumentItem out;
    std::span<const uint8_t> block = doc.block(group);
    out.text = item_text(group, index, block);
    auto unknown = doc.unknown.find(&group);
    // doc.unknown lists, for each group, the positions of items whose value was not obtained. A
    // group without an entry there is fully known.
    const bool known =
        unknown == doc.unknown.end() || !std::count(unknown->second.begin(), unknown->second.end(), index);
    // An unknown item is not checked against its rule, since its bytes mean nothing. It is marked
    // as a fault all the same, so the exports give no value for it.
    out.fault = known ? item_rule_breach(group, index, doc.model.c_str(), block) : RuleBreach::unknown;
    // A value not known, or outside its rule, says so in place of its value.
    if (out.fault)
        out.text.text = utf8(
            value_text(group, group.items[index], block, {ValueLayout::list, !known, true, doc.model.c_str(), true})
                .value_or(""));
    return out;
}

std::string named_rule_fault(const RuleFault& fault, const std::string& model, std::span<const uint8_t> block) {
    // Starts with the letter and position that item_name uses, so rule faults and import refusals
    // read alike.
    return std::string(1, fault.group->code) + "." + std::to_string(fault.item) + " " +
           utf8(rule_fault_line(fault, model.c_str(), block));
}

std::vector<std::string> rule_fault_lines(const SettingsDocument& doc) {
    std::vector<std::string> lines;
    // Checks the document's own blocks, so it needs no loan and can run at any time after the
    // document is built.
    for (const GroupRecord* g : doc.groups)
        for (const RuleFault& f : check_group_rules(*g, doc.model.c_str(), doc.block(*g)))
            lines.push_back(named_rule_fault(f, doc.model, doc.block(*g)));
    return lines;
}

std::vector<std::string> left_out_lines(const SettingsDocument& doc) {
    std::vector<std::string> lines;
    for (GroupRecord* g : doc.groups) {
        auto it = doc.unknown.find(g);
        // An entry with an empty list counts as nothing left out.
        if (it == doc.unknown.end() || it->second.empty()) continue;
        std::string items;
        for (size_t i : it->second) items += (items.empty() ? "" : ", ") + item_name(*g, i);
        lines.push_back(group_titles({g}) + ": " + message(msg::CLI_LEFT_OUT) + " " + items);
    }
    return lines;
}

Failure incomplete_read(const SettingsDocument& doc, const std::string& outcome) {
    std::string text = message(msg::CLI_NOT_COMPLETE) + ": " + outcome;
    // Each group with unknown items gets an indented line of its own under the outcome.
    for (const std::string& line : left_out_lines(doc)) text += "\n  " + shown(line);
    return Failure{EXIT_INCOMPLETE, text};
}

nlohmann::ordered_json settings_json(const SettingsDocument& doc) {
    nlohmann::ordered_json out;
    // The model and the source as a file or the command line gave them, made text JSON can hold.
    out["model"] = shown(doc.model);
    // A relay number of 0 means none is known, as after loading a file, and is exported as null.
    out["relay"] = doc.relay ? nlohmann::ordered_json(doc.relay) : nlohmann::ordered_json(nullptr);
    out["source"] = shown(doc.source);
    out["read_at"] = doc.read_at;
    out["groups"] = nlohmann::ordered_json::object();
    for (size_t g = 0; g < doc.groups.size(); ++g) {
        const GroupRecord& group = *doc.groups[g];
        nlohmann::ordered_json items = nlohmann::ordered_json::array();
        for (size_t i = 0; i < group.item_count; ++i) {
            // Hidden items are skipped but the numbering is not closed up, so "index" stays the
            // position in the catalogue and an import finds the same item.
            if (!item_shown(group, i)) continue;
            DocumentItem d = document_item(doc, group, i);
            const ItemText& t = d.text;
            // A value outside its rule or unknown has no value to take: its text says what it is.
            nlohmann::ordered_json value = d.fault ? nullptr : item_json_value(group, group.items[i], doc.blocks[g]);
            items.push_back({{"index", i}, {"label", t.label}, {"unit", t.unit}, {"value", value}, {"text", t.text}});
            // The key is there only for a faulty item. Its value is null, so importing the export
            // unchanged refuses that item instead of storing something invented.
            if (d.fault) items.back()["fault"] = rule_breach_name(*d.fault);
        }
        // "model", "groups", "index" and "value" are what givens_from_json reads back; the other
        // fields are for people and other programs.
        out["groups"][std::string(1, group.code)] = items;
    }
    nlohmann::ordered_json missing = nlohmann::ordered_json::array();
    for (const GroupRecord* g : doc.missing) missing.push_back(std::string(1, g->code));
    out["missing_groups"] = missing;
    return out;
}

std::string settings_csv(const SettingsDocument& doc) {
    // givens_from_csv looks for "model", "group", "index" and "value" by these names, so they must
    // change together.
    std::string out = csv_line({"model", "relay", "group", "index", "label", "unit", "value", "text"});
    for (size_t g = 0; g < doc.groups.size(); ++g) {
        const GroupRecord& group = *doc.groups[g];
        for (size_t i = 0; i < group.item_count; ++i) {
            if (!item_shown(group, i)) continue;
            DocumentItem d = document_item(doc, group, i);
            const ItemText& t = d.text;
            nlohmann::ordered_json v = d.fault ? nullptr : item_json_value(group, group.items[i], doc.blocks[g]);
            // A string is taken as it is, because dump() would put JSON quotes around it. Numbers
            // are dumped, status bits become a JSON object in one cell, and a null leaves the cell
            // empty.
            std::string value = v.is_null() ? "" : v.is_string() ? v.get<std::string>() : v.dump();
            out += csv_line({shown(doc.model), doc.relay ? std::to_string(doc.relay) : "", std::string(1, group.code),
                             std::to_string(i), t.label, t.unit, value, t.text});
        }
    }
    return out;
}

std::string settings_text(const SettingsDocument& doc) {
    std::string out;
    out += message(msg::CLI_MODEL) + ": " + shown(doc.model) + "\n";
    if (doc.relay) out += message(msg::CLI_RELAY) + ": " + std::to_string(doc.relay) + "\n";
    out += message(msg::CLI_SOURCE) + ": " + shown(doc.source) + "\n";
    if (!doc.read_at.empty()) out += message(msg::CLI_READ_AT) + ": " + doc.read_at + "\n";
    for (size_t g = 0; g < doc.groups.size(); ++g) {
        const GroupRecord& group = *doc.groups[g];
        out += "\n" + device_message(group.title) + " (" + std::string(1, group.code) + ")\n";
        for (size_t i = 0; i < group.item_count; ++i) {
            if (!item_shown(group, i)) continue;
            DocumentItem d = document_item(doc, group, i);
            const ItemText& t = d.text;
            std::string label = std::to_string(i);
            // Positions are padded to three characters so that labels start in one column: 7
            // becomes "7" and two blanks. resize never shortens here, as the longer of the two
            // lengths is used.
            label.resize(std::max<size_t>(label.size(), 3), ' ');
            label += " " + t.label;
            // Padded by characters, not bytes, so that columns stand in UTF-8.
            size_t width = 0;
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é"
            // adds 1 to the width and not 2.
            for (unsigned char c : label) width += (c & 0xC0) != 0x80;
            // A label of 40 characters or more is not cut; it only pushes its value to the right.
            if (width < 40) label.append(40 - width, ' ');
            // The unit is dropped for a faulty item, whose text is a remark and not a quantity.
            out += "  " + label + " " + t.text + (t.unit.empty() || d.fault ? "" : " " + t.unit) + "\n";
        }
    }
    if (!doc.missing.empty()) out += "\n" + message(msg::CLI_NOT_IN_FILE) + " " + group_titles(doc.missing) + "\n";
    out += "\n" + message(msg::CLI_CHECKED_BY) + ": ____________________   " + message(msg::CLI_DATE) +
           ": ____________   " + message(msg::CLI_SIGNATURE) + ": ____________________\n";
    return out;
}

SettingsDocument import_settings(const Environment& env, const std::string& format, const std::string& bytes,
                                 const std::string& model_option, std::vector<std::string>* notes) {
    std::string model;
    std::vector<Given> givens = format == "csv" ? givens_from_csv(bytes, model) : givens_from_json(bytes, model);
    // A model given by the caller overrides the one in the file.
    if (!model_option.empty()) model = model_option;
    // Longer names are refused and not cut, as a cut name could match another model.
    if (model.empty() || model.size() > MODEL_NAME_SIZE - 1) throw Failure{EXIT_FILE, message(msg::CLI_UNKNOWN_MODEL)};
    int position = find_model(env, model);
    if (position == 0) throw Failure{EXIT_FILE, shown(model) + ": " + message(msg::CLI_UNKNOWN_MODEL)};
    MenuSelection selection;
    if (read_menu_selection(const_cast<ModelDatabase&>(env.database), env.models, position, selection) !=
        SelectionFailure::none)
        throw Failure{EXIT_FILE, message(msg::NO_MEMORY)};
    std::vector<GroupRecord*> groups = offered_settings_groups(selection);
    // A file of some groups: the groups after the last one given a value are not in it (a file
    // holds the first groups of the model, in order).
    size_t last_given = 0;
    // Ends as the position, counted from 1, of the last group that any value names; codes the
    // model does not have leave it alone.
    for (size_t i = 0; i < groups.size(); ++i)
        for (const Given& given : givens)
            if (given.group.size() == 1 && groups[i]->code == given.group[0]) last_given = i + 1;
    // At least one group is kept, even if nothing matched. With five groups and values for the
    // first and third, three are held and two are missing; the second is then refused below for
    // its absent values.
    size_t held = std::min(groups.size(), std::max<size_t>(last_given, 1));
    std::vector<GroupRecord*> missing(groups.begin() + long(held), groups.end());
    groups.resize(held);

    // The values go into zeroed blocks of the catalogue's storage, on loan until the document holds them.
    std::optional<StorageLoan> lent(std::in_place, groups);
    // Bytes that no item covers go into the file as well; zeroing keeps out what the storage held
    // before.
    for (GroupRecord* g : groups) std::memset(g->storage, 0, g->size);
    std::vector<std::string> refused;
    std::set<std::pair<const GroupRecord*, size_t>> seen;
    for (const Given& given : givens) {
        GroupRecord* group = nullptr;
        for (GroupRecord* g : groups)
            if (given.group.size() == 1 && g->code == given.group[0]) group = g;
        if (!group) {
            refused.push_back(given.where + ": " + message(msg::CLI_NO_SUCH_GROUP));
            continue;
        }
        // The sign is tested before the cast, which would turn -1 into a huge index.
        if (given.index < 0 || !item_shown(*group, size_t(given.index))) {
            refused.push_back(given.where + ": " + message(msg::CLI_NO_SUCH_ITEM));
            continue;
        }
        size_t index = size_t(given.index);
        // Noted before the value is tried, so a refused value is not reported a second time as
        // absent. When an item is given twice the first value is used and the second is refused.
        if (!seen.insert({group, index}).second) {
            refused.push_back(item_name(*group, index) + ": " + message(msg::CLI_GIVEN_TWICE));
            continue;
        }
        std::string why = put_value(*group, group->items[index], model, given.value, notes, item_name(*group, index));
        if (!why.empty()) refused.push_back(item_name(*group, index) + ": " + why);
    }
    // A settings file has no mark for "not given", so each shown item of the held groups needs a
    // value; otherwise the zeros from above would pass for settings.
    for (GroupRecord* g : groups)
        for (size_t i = 0; i < g->item_count; ++i)
            if (item_shown(*g, i) && !seen.count({g, i}))
                refused.push_back(item_name(*g, i) + ": " + message(msg::CLI_NO_VALUE));
    // The document takes its copy before the loan ends on the next line; the other way round it
    // could copy values that are not the imported ones.
    SettingsDocument doc = document_of(groups);
    lent.reset();
    // Needed already here, since rule_fault_lines looks up the rules by the document's model.
    doc.model = model;
    // What a write checks, the file built here passes: the same check, over the whole block.
    if (refused.empty())
        for (const std::string& line : rule_fault_lines(doc)) refused.push_back(line);
    // All refusals go into one Failure, a line each, so the user can correct the file in one pass.
    if (!refused.empty()) {
        std::string text = message(msg::CLI_VALUES_REFUSED);
        for (const std::string& r : refused) text += "\n  " + shown(r);
        throw Failure{EXIT_FILE, text};
    }
    doc.model = model;
    // The document names the format as its source, as this function sees only the bytes and not
    // where they came from.
    doc.source = format;
    doc.read_at = utc_now();
    doc.missing = missing;
    return doc;
}

SettingsDocument import_file(const Environment& env, const std::string& format, const std::string& path,
                             const std::string& shown_name, const std::string& model, std::vector<std::string>* notes) {
    // The size is limited because the whole file is held in memory and parsed there.
    os::FileBytes file = os::read_data_file(path, MAX_IMPORT_FILE);
    if (!file.ok())
        throw Failure{EXIT_FILE, shown(shown_name) + ": " + os::file_fault_text(file.fault, file.system_error)};
    return import_settings(env, format, std::string(file.bytes.begin(), file.bytes.end()), model, notes);
}

}  // namespace cli
