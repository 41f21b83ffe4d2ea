#include "catalogue/relay_value.h"

#include <cmath>
#include <cstring>

namespace {

// Room for the relay form of an item and for a value of any number kind.
constexpr size_t SCRATCH = 16;

bool number_kind(const ItemDescriptor& item) {
    unsigned kind = item.kind & KIND_MASK;
    return kind == KIND_REAL || kind == KIND_LONG || kind == KIND_WORD;
}

// Writes `value` into `out` in the item's own form; false when it does not fit that form.
bool store(const ItemDescriptor& item, double value, unsigned char* out) {
    if (!std::isfinite(value)) return false;
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: {
        float f = float(value);
        std::memcpy(out, &f, sizeof f);
        return std::isfinite(f);
    }
    case KIND_LONG: {
        if (value < INT32_MIN || value > INT32_MAX) return false;
        int32_t v = int32_t(std::lround(value));
        std::memcpy(out, &v, sizeof v);
        return true;
    }
    case KIND_WORD: {
        if (value < INT16_MIN || value > INT16_MAX) return false;
        int16_t v = int16_t(std::lround(value));
        std::memcpy(out, &v, sizeof v);
        return true;
    }
    default: return false;
    }
}

double load(const ItemDescriptor& item, const unsigned char* in) {
    switch (item.kind & KIND_MASK) {
    case KIND_REAL: {
        float f;
        std::memcpy(&f, in, sizeof f);
        return f;
    }
    case KIND_LONG: {
        int32_t v;
        std::memcpy(&v, in, sizeof v);
        return v;
    }
    default: {
        int16_t v;
        std::memcpy(&v, in, sizeof v);
        return v;
    }
    }
}

}  // namespace

double number_value(const ItemDescriptor& item) {
    return number_kind(item) ? load(item, static_cast<const unsigned char*>(item.value)) : 0;
}

bool set_number_value(const ItemDescriptor& item, double value) {
    alignas(8) unsigned char own[SCRATCH] = {};
    if (!number_kind(item) || !store(item, value, own)) return false;
    std::memcpy(item.value, own, (item.kind & KIND_MASK) == KIND_WORD ? 2 : 4);
    return true;
}

bool converted_both_ways(const GroupRecord& group, const ItemDescriptor& item) {
    return group.convert_on_write && group.convert_on_read && item.to_wire && item.from_wire && number_kind(item) &&
           item.wire_size <= SCRATCH;
}

std::optional<double> relay_value(const ItemDescriptor& item, double value) {
    if (!item.to_wire || !item.from_wire || !number_kind(item) || item.wire_size > SCRATCH) return std::nullopt;
    alignas(8) unsigned char own[SCRATCH] = {};
    unsigned char wire[SCRATCH] = {};
    if (!store(item, value, own)) return std::nullopt;
    // The converters read and write the item's value: a copy of the item points at the scratch.
    ItemDescriptor scratch = item;
    scratch.value = own;
    uint16_t offset = 0;
    if (!item.to_wire(&scratch, wire, &offset)) return std::nullopt;
    std::memset(own, 0, sizeof own);
    offset = 0;
    item.from_wire(&scratch, wire, &offset);
    return load(item, own);
}

double relay_step(const ItemDescriptor& item, double held) {
    bool whole = (item.kind & KIND_MASK) != KIND_REAL;
    for (int direction : {1, -1}) {
        // Widen the distance until the round trip gives another value, then narrow it down to
        // the edge of the value held: just past the edge lies the nearest other value.
        double same = 0, other = whole ? 1 : 1.0 / 1024;
        std::optional<double> found;
        for (int k = 0; k < 48 && !found; ++k) {
            std::optional<double> v = relay_value(item, held + direction * other);
            if (!v) break;
            if (*v != held)
                found = v;
            else {
                same = other;
                other *= 2;
            }
        }
        if (!found) continue;
        for (int k = 0; k < 64 && other - same > (whole ? 1 : 1e-7 * std::max(1.0, std::fabs(held))); ++k) {
            double middle = whole ? same + std::floor((other - same) / 2) : (same + other) / 2;
            std::optional<double> v = relay_value(item, held + direction * middle);
            if (v && *v != held) {
                other = middle;
                found = v;
            } else {
                same = middle;
            }
        }
        return std::fabs(*found - held);
    }
    return 0;
}
