#include "information.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace sim {
namespace {

constexpr std::uint8_t STATUS_OK = 0;
constexpr std::uint8_t STATUS_UNKNOWN = 1;
constexpr std::uint8_t STATUS_MALFORMED = 3;

void put_float(Bytes& b, float v) {
    std::uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
}
void put32(Bytes& b, std::int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(std::uint8_t(std::uint32_t(v) >> (8 * k)));
}
void put16(Bytes& b, int v) {
    b.push_back(std::uint8_t(v & 0xFF));
    b.push_back(std::uint8_t((v >> 8) & 0xFF));
}

// Event i: code, date (day, month, year), time (hours, minutes, seconds, hundredths), current
// (every fifth one missing: FF FF FF FF), a count, an angle, a phase, a two-letter tag, a check
// byte, an unused slot, and a time stamp (date, time, milliseconds).
Bytes event(int i) {
    static const std::uint8_t CODES[] = {0x01, 0x02, 0x2A, 0x07};  // 0x07: a code of no name
    Bytes b;
    b.push_back(CODES[i % 4]);
    b.insert(b.end(), {std::uint8_t(1 + i % 28), std::uint8_t(1 + i % 12), 26});
    b.insert(b.end(),
             {std::uint8_t(i % 24), std::uint8_t(i * 7 % 60), std::uint8_t(i * 13 % 60), std::uint8_t(i % 100)});
    if (i % 5 == 4)
        b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    else
        put_float(b, 1.5f + 0.25f * float(i));
    put32(b, 1000 + i);
    put16(b, i - 5);
    b.push_back(std::uint8_t(1 + i % 3));
    b.push_back(std::uint8_t('A' + i % 26));
    b.push_back(std::uint8_t('a' + i % 26));
    b.push_back(std::uint8_t(0xC0 + i % 16));
    b.push_back(0);  // the unused slot
    b.insert(b.end(), {std::uint8_t(1 + i % 28), std::uint8_t(1 + i % 12), 26, std::uint8_t(i % 24),
                       std::uint8_t(i * 7 % 60), std::uint8_t(i * 13 % 60)});
    put16(b, i * 37 % 1000);
    return b;
}

// Fault report i: date and time (7 bytes), the peak current, the phase letter, the zone.
Bytes fault(int i) {
    Bytes b{std::uint8_t(1 + i % 28),  std::uint8_t(1 + i % 12), 26, std::uint8_t(i % 24), std::uint8_t(i * 11 % 60),
            std::uint8_t(i * 17 % 60), std::uint8_t(i % 100)};
    put_float(b, 10.0f + float(i));
    b.push_back(std::uint8_t("RST"[i % 3]));
    b.push_back(std::uint8_t(1 + i % 4));
    return b;
}

// The last trip: a current, a voltage not measured (FF FF FF FF), a count, an angle, a phase, a
// six-letter text, a date (year, month, day), a time, a curve number, status bits, two names each
// ended by a NUL in 16 bytes, and a check byte.
Bytes last_trip() {
    Bytes b;
    put_float(b, 7.25f);
    b.insert(b.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    put32(b, 12345);
    put16(b, 321);
    b.push_back(42);
    for (char c : std::string_view("KVXREC")) b.push_back(std::uint8_t(c));
    b.insert(b.end(), {97, 5, 12});
    b.insert(b.end(), {10, 20, 30, 5});
    b.push_back(1);
    b.push_back(0x01);
    const char names[16] = {'A', 'L', 'P', 'H', 'A', 0, 'B', 'E', 'T', 'A', 0, 0, 0, 0, 0, 0};
    b.insert(b.end(), names, names + 16);
    b.push_back(9);
    return b;
}

bool slot_asked(const Bytes& mask, std::size_t slot) {
    return slot / 8 < mask.size() && (mask[slot / 8] & (0x80 >> (slot % 8)));
}

}  // namespace

InformationRecords::InformationRecords(int events) {
    std::size_t n = std::size_t(std::clamp(events, 0, MAX_EVENTS));
    events_ = n;
    Kind e{'E', {1, 3, 4, 4, 4, 2, 1, 2, 1, 1, 8}, 8, true, {}};
    Kind f{'F', {7, 4, 1, 1}, 18, false, {}};
    Kind s{'S', {4, 4, 4, 2, 1, 6, 3, 4, 1, 1, 16, 1}, 1, false, {last_trip()}};
    for (std::size_t i = 0; i < n; ++i) {
        e.records.push_back(event(int(i)));
        f.records.push_back(fault(int(i)));
    }
    kinds_ = {e, f, s};
}

InformationRecords::Kind* InformationRecords::find(std::uint8_t code) {
    for (Kind& k : kinds_)
        if (k.code == code) return &k;
    return nullptr;
}

std::vector<Bytes> InformationRecords::answer(const Frame& request) {
    if (request.data.empty()) return {Bytes{STATUS_MALFORMED}};
    Kind* kind = find(request.data[0]);
    if (!kind) return {Bytes{STATUS_UNKNOWN}};
    if (request.subcode == 'R') {
        if (request.data.size() != 1) return {Bytes{STATUS_MALFORMED}};
        if (!kind->clearable) return {Bytes{STATUS_UNKNOWN}};
        kind->records.clear();
        if (kind->code == 'E') events_ = 0;
        return {Bytes{STATUS_OK}};
    }
    if (request.subcode != 'L') return {Bytes{STATUS_UNKNOWN}};
    std::size_t slots = kind->item_sizes.size();
    std::size_t mask_bytes = (slots + 7) / 8;
    if (request.data.size() != 1 + mask_bytes) return {Bytes{STATUS_MALFORMED}};
    // The events' slot 9 is unused: the relay never sends it.
    Bytes taken(request.data.begin() + 1, request.data.end());
    if (kind->code == 'E') taken[1] &= std::uint8_t(~0x40);
    for (std::size_t k = 0; k < mask_bytes; ++k)
        for (int bit = 0; bit < 8; ++bit)
            if (k * 8 + std::size_t(bit) >= slots) taken[k] &= std::uint8_t(~(0x80 >> bit));

    Bytes head{STATUS_OK};
    head.insert(head.end(), taken.begin(), taken.end());
    std::vector<Bytes> frames;
    Bytes data = head;
    std::size_t in_frame = 0;
    for (const Bytes& record : kind->records) {
        std::size_t at = 0;
        for (std::size_t slot = 0; slot < slots; ++slot) {
            std::size_t size = kind->item_sizes[slot];
            if (slot_asked(taken, slot))
                data.insert(data.end(), record.begin() + std::ptrdiff_t(at),
                            record.begin() + std::ptrdiff_t(at + size));
            at += size;
        }
        if (++in_frame == kind->records_per_frame) {
            frames.push_back(data);
            data = head;
            in_frame = 0;
        }
    }
    if (in_frame > 0 || frames.empty()) frames.push_back(data);
    return frames;
}

}  // namespace sim
