#include "catalogue/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "catalogue/value_check.h"
#include "catalogue/value_rules.h"
#include "message_names.h"
#include "text/catalog.h"

namespace {

// A real of a record that the relay did not measure (four 0xFF bytes).
constexpr const char* NOT_MEASURED = "*******";

std::string trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

template <typename T>
T read_as(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The width digit of an integer format: the digits of |max|, 1 for a max of 0.
int integer_width(double max) {
    double m = std::fabs(max);
    return m > 0 ? int(std::log10(m)) + 1 : 1;
}

// The bytes a number of the kind takes; 0 for a kind that is no number.
size_t number_width(int kind) {
    switch (kind) {
    case KIND_REAL:
    case KIND_LONG: return 4;
    case KIND_WORD: return 2;
    case KIND_BYTE: return 1;
    default: return 0;
    }
}

bool displayed(ValueLayout layout) { return layout != ValueLayout::list; }

// A number of kind 1, 2, 3 or 12 in its rule's format; none when `bytes` does not hold it.
std::optional<std::string> number_text(const ValueShape& shape, std::span<const uint8_t> bytes, ValueLayout layout) {
    if (bytes.size() < number_width(shape.kind)) return std::nullopt;
    const uint8_t* v = bytes.data();
    if (layout == ValueLayout::record_display && shape.kind == KIND_REAL && read_as<uint32_t>(v) == 0xFFFFFFFFu)
        return NOT_MEASURED;
    char format[16] = "%d";
    number_format(format, sizeof format, shape.kind, shape.rule, layout != ValueLayout::record_display);
    char buf[64] = "";
    switch (shape.kind) {
    case KIND_REAL: std::snprintf(buf, sizeof buf, format, double(read_as<float>(v))); break;
    case KIND_LONG: std::snprintf(buf, sizeof buf, format, long(read_as<int32_t>(v))); break;
    case KIND_WORD: std::snprintf(buf, sizeof buf, format, int(read_as<int16_t>(v))); break;
    default: std::snprintf(buf, sizeof buf, format, int(v[0])); break;
    }
    if (displayed(layout)) return std::string(buf);
    return trimmed(buf);
}

// A date of three bytes (day, month, year from the last) or two (day, month).
std::optional<std::string> date_text(uint16_t count, std::span<const uint8_t> bytes) {
    const uint8_t* v = bytes.data();
    char buf[32];
    if (count == 3 && bytes.size() >= 3)
        std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", v[2], v[1], v[0]);
    else if (count == 2 && bytes.size() >= 2)
        std::snprintf(buf, sizeof buf, "%02d/%02d", v[0], v[1]);
    else
        return std::nullopt;
    return std::string(buf);
}

// A time of five bytes (with milliseconds), of four (with hundredths), or of any other count: as
// many of hours, minutes and seconds as it holds.
std::string time_text(uint16_t count, std::span<const uint8_t> bytes) {
    const uint8_t* v = bytes.data();
    const size_t have = std::min<size_t>(count, bytes.size());
    char buf[32];
    if (count == 5 && have >= 4) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", v[0], v[1], v[2], int(int8_t(v[3])));
        return buf;
    }
    if (count == 4 && have >= 4) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", v[0], v[1], v[2], v[3]);
        return buf;
    }
    std::string out;
    for (size_t k = 0; k < std::min<size_t>(have, 3); ++k) {
        std::snprintf(buf, sizeof buf, k ? ":%02d" : "%02d", v[k]);
        out += buf;
    }
    return out;
}

// Bits as '0' and '1': the first byte on a display, every byte of the item in a list.
std::string bits_text(const ValueShape& shape, std::span<const uint8_t> bytes, ValueLayout layout) {
    const size_t n = displayed(layout) ? 1 : std::min<size_t>(bytes.size(), std::max<uint16_t>(shape.count, 1));
    std::string out;
    for (size_t k = 0; k < n; ++k) {
        char t[BYTE_TEXT_SIZE];
        byte_to_bit_text(bytes[k], t);
        out += t;
    }
    return out;
}

// A text item's characters: up to its count (or the end of its bytes) or its terminator. On a
// display a text of one character is followed by a blank.
std::string characters_text(const ValueShape& shape, std::span<const uint8_t> bytes, ValueLayout layout) {
    const char* v = reinterpret_cast<const char*>(bytes.data());
    if (!displayed(layout)) return std::string(v, strnlen(v, bytes.size()));
    if (shape.count == 1) return std::string(1, v[0]) + " ";
    return std::string(v, strnlen(v, std::min<size_t>(shape.count, bytes.size())));
}

// The first eight bytes in hexadecimal, "0A 1B": a list's text of a value it has no other for.
std::string bytes_text(std::span<const uint8_t> bytes) {
    std::string out;
    for (size_t k = 0; k < std::min<size_t>(bytes.size(), 8); ++k) {
        char h[4];
        std::snprintf(h, sizeof h, k ? " %02X" : "%02X", bytes[k]);
        out += h;
    }
    return out;
}

// The text of an option or one-of-eight value; none in a list when no entry stands for it.
std::optional<std::string> choice_text(const ValueShape& shape, uint8_t byte, ValueLayout layout) {
    if (shape.kind == KIND_ONE_OF_EIGHT && byte == 0xFF) return std::string(text::device_text(device_msg::NOT_SET));
    const OptionEntry* entry = option_entry(shape, byte);
    if (entry) return option_text(shape.kind, *entry, layout);
    if (displayed(layout)) return std::string();
    return std::nullopt;
}

// The bytes of the item a text is made from: a display reads its group's storage, a list the
// item's bytes in `block`.
std::span<const uint8_t> text_bytes(const GroupRecord& group, const ItemDescriptor& item,
                                    std::span<const uint8_t> block, ValueLayout layout) {
    return displayed(layout) ? displayed_bytes(group, item) : item_bytes_in(group, item, block);
}

}  // namespace

int bit_number(uint8_t byte) {
    for (int b = 0; b < 8; ++b)
        if (byte & (1u << b)) return b;
    return 0;
}

bool single_bit_or_zero(uint8_t byte) { return (byte & (byte - 1)) == 0; }

void byte_to_bit_text(uint8_t byte, char text[BYTE_TEXT_SIZE]) {
    for (int k = 0; k < 8; ++k) text[k] = (byte & (0x80 >> k)) ? '1' : '0';
    text[8] = 0;
}

void number_format(char* out, size_t size, int kind, const void* rule, bool small_min_widens) {
    switch (kind) {
    case KIND_REAL: {
        const RealRule* r = static_cast<const RealRule*>(rule);
        if (!r || r->min == 0) {
            std::snprintf(out, size, "%%.2f");
            break;
        }
        double m = std::fabs(double(r->max));
        int w = (m > 0 ? int(std::fabs(std::log10(m))) : 0) + 4, p = 2;
        if (r->min <= 0.2f) {
            p = 3;
            if (small_min_widens) ++w;
        }
        std::snprintf(out, size, "%%%1d.%1df", w, p);
        break;
    }
    case KIND_LONG:
        std::snprintf(out, size, "%%%1dld", rule ? integer_width(double(static_cast<const LongRule*>(rule)->max)) : 1);
        break;
    case KIND_WORD:
        std::snprintf(out, size, "%%%1dd", rule ? integer_width(double(static_cast<const WordRule*>(rule)->max)) : 1);
        break;
    case KIND_BYTE:
        std::snprintf(out, size, "%%%1dd", rule ? integer_width(double(static_cast<const ByteRule*>(rule)->max)) : 1);
        break;
    default: break;
    }
}

std::string option_text_before_bracket(std::string_view label) { return std::string(label.substr(0, label.find('['))); }

ValueShape value_shape(const ItemDescriptor& item) {
    return {item.kind & KIND_MASK, item.count, item.rule, static_cast<const OptionEntry*>(item.rule)};
}

ValueShape value_shape(const InfoItemDescriptor& item, int base_kind) {
    return {base_kind, item.count, item.options, item.options};
}

const OptionEntry* option_entry(const ValueShape& shape, uint8_t byte) {
    if (!shape.options) return nullptr;
    if (shape.kind == KIND_OPTION) return byte < option_list_length(shape.options) ? &shape.options[byte] : nullptr;
    if (shape.kind == KIND_ONE_OF_EIGHT)
        return single_bit_or_zero(byte) ? &shape.options[7 - bit_number(byte)] : nullptr;
    return nullptr;
}

std::string option_text(int kind, const OptionEntry& entry, ValueLayout layout) {
    std::string label = text::device_text(entry.label);
    if (kind != KIND_ONE_OF_EIGHT) return displayed(layout) ? label : trimmed(label);
    // A one-of-eight label's bracketed tail names its choice for the editor only; a display
    // drops the character before it too, a list the blanks around what is left.
    std::string before = option_text_before_bracket(label);
    if (!displayed(layout)) return trimmed(before);
    if (before.size() < label.size() && !before.empty()) before.pop_back();
    return before;
}

std::optional<std::string> value_text(const ValueShape& shape, std::span<const uint8_t> bytes, ValueLayout layout) {
    if (bytes.empty()) return std::nullopt;
    std::optional<std::string> out;
    switch (shape.kind) {
    case KIND_REAL:
    case KIND_LONG:
    case KIND_WORD:
    case KIND_BYTE: out = number_text(shape, bytes, layout); break;
    case KIND_ONE_OF_EIGHT:
    case KIND_OPTION: out = choice_text(shape, bytes[0], layout); break;
    case KIND_BITS:
    case KIND_BIT_LIST: out = bits_text(shape, bytes, layout); break;
    case KIND_TEXT: out = characters_text(shape, bytes, layout); break;
    case KIND_DATE:
        if (displayed(layout)) out = date_text(shape.count, bytes);
        break;
    case KIND_TIME:
        if (displayed(layout)) out = time_text(shape.count, bytes);
        break;
    default: break;
    }
    if (!out && !displayed(layout)) return bytes_text(bytes);
    return out;
}

std::optional<std::string> value_text(const GroupRecord& group, const ItemDescriptor& item,
                                      std::span<const uint8_t> block, const ValueTextOptions& options) {
    if (options.unknown) {
        std::string word = text::program_text(msg::ORIGIN_UNKNOWN);
        return displayed(options.layout) ? word : trimmed(word);
    }
    std::span<const uint8_t> bytes = text_bytes(group, item, block, options.layout);
    if (bytes.empty() && !displayed(options.layout)) return std::string();
    if (options.checked) {
        const size_t index = size_t(&item - group.items);
        std::span<const uint8_t> checked = displayed(options.layout) ? std::span<const uint8_t>() : block;
        if (std::optional<RuleBreach> breach = item_rule_breach(group, index, options.model, checked)) {
            RuleFault fault{&group, index, *breach};
            return options.reason ? rule_fault_text(fault, options.model, checked)
                                  : rule_fault_value(fault, options.model, checked);
        }
    }
    return value_text(value_shape(item), bytes, options.layout);
}

std::span<const uint8_t> displayed_bytes(const GroupRecord& group, const ItemDescriptor& item) {
    const uint8_t* v = static_cast<const uint8_t*>(item.value);
    if (!v) return {};
    if (group.storage && v >= group.storage && v < group.storage + group.size)
        return {v, size_t(group.storage + group.size - v)};
    const int kind = item.kind & KIND_MASK;
    if (kind == KIND_TEXTS) return {v, size_t(item.count) * 256};
    return {v, std::max<size_t>({item.count, number_width(kind), 1})};
}

std::vector<std::string> texts_of(std::span<const uint8_t> bytes, uint16_t count) {
    std::vector<std::string> out;
    const char* p = reinterpret_cast<const char*>(bytes.data());
    size_t room = bytes.size();
    for (uint16_t k = 0; k < count && room > 0; ++k) {
        size_t len = strnlen(p, room);
        out.emplace_back(p, len);
        // The next text starts after this one's terminator.
        size_t step = std::min(room, len + 1);
        p += step;
        room -= step;
    }
    return out;
}

std::vector<StatusBit> status_bits(const ValueShape& shape, std::span<const uint8_t> bytes) {
    std::vector<StatusBit> out;
    if (!shape.options) return out;
    for (size_t b = 0; b < shape.count && b < bytes.size(); ++b)
        for (int k = 0; k < 8; ++k) {
            const OptionEntry& e = shape.options[b * 8 + size_t(k)];
            if (e.label != 0) out.push_back({&e, (bytes[b] & (1u << k)) != 0});
        }
    return out;
}

const char* status_bit_state(const StatusBit& bit) {
    return text::device_text(bit.set ? bit.entry->set_text : bit.entry->clear_text);
}
