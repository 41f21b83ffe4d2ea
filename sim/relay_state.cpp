/*
 * Holds one relay's setting and measurement groups as ready-to-send item bytes, and serves reads
 * and writes selected by item masks. The constructor fills four groups with starting values.
 * Reading D or R may first move the five shared channels by a random step and then copies them
 * into both groups; G and P change through store(). check_write() has to pass before store(),
 * which copies payload bytes without checking ranges or lengths.
 */
#include "relay_state.h"

#include <algorithm>

namespace sim {
namespace {

// Nominal counts of the channels: three currents in counts of 0.025 (5.0, 4.9, 5.1), the angle in
// half degrees (30.0) and a plain value; drift wanders within `DRIFT_SPAN` counts of them.
constexpr std::array<int, 5> NOMINAL{200, 196, 204, 60, 230};
// With 200 and 12 the first current stays between 188 and 212 counts, that is 4.7 to 5.3.
constexpr std::array<int, 5> DRIFT_SPAN{12, 12, 12, 6, 10};

// Low byte first: 900 is 0x0384 and becomes 84 03.
Bytes word(int value) { return Bytes{std::uint8_t(value & 0xFF), std::uint8_t((value >> 8) & 0xFF)}; }
int word_at(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

Mask mask_of_items(int count) {
    Mask m{};
    for (int i = 0; i < count; ++i) mask_set(m, i, true);
    return m;
}

// Limits of the "P" items the relay accepts, in their wire form.
struct Limit {
    int low, high;
    bool half_steps;  // item 0 travels as half steps in tenths: a multiple of 5
};
// One-of-eight items (5, 11-16) travel as an index 0..7.
constexpr std::array<Limit, 17> P_LIMITS{{
    {20, 900, true},
    {2, 60, false},
    {10, 500, false},
    {1, 990, false},
    {1, 990, false},
    {0, 7, false},
    {10, 180, false},
    {40, 245, false},
    {10, 180, false},
    {40, 245, false},
    {10, 180, false},
    {0, 7, false},
    {0, 7, false},
    {0, 7, false},
    {0, 7, false},
    {0, 7, false},
    {0, 7, false},
}};

}  // namespace

std::string identification_for_model(const std::string& model) {
    std::string text = "KVX 14   " + model;
    text.resize(IDENTIFICATION_SIZE, '\0');
    return text;
}

RelayState::RelayState(const std::string& identification, bool drift, std::uint32_t seed)
    : drift_(drift), random_(seed) {
    channels_ = NOMINAL;

    Group& d = groups_[0];
    d.code = 'D';
    d.known = mask_of_items(12);
    std::string ident = identification;
    ident.resize(IDENTIFICATION_SIZE, '\0');
    d.items[0].assign(ident.begin(), ident.end());
    d.items[1] = word(0x0001);  // status bits: in service
    d.items[2] = word(0x0000);
    for (int i = 8; i <= 10; ++i) d.items[i] = word(0x0000);
    d.items[11] = word(0x0002);

    Group& r = groups_[1];
    r.code = 'R';
    r.known = mask_of_items(5);

    Group& g = groups_[2];
    g.code = 'G';
    g.writable = true;
    g.state = 'A';
    g.known = mask_of_items(1);
    g.items[0] = word(50);

    Group& p = groups_[3];
    p.code = 'P';
    p.writable = true;
    p.state = 'A';
    p.known = mask_of_items(17);
    // Each start value lies within its P_LIMITS entry; item 0, at 150, is also a multiple of 5.
    constexpr std::array<int, 17> P_START{150, 10, 20, 1, 100, 0, 40, 50, 30, 50, 30, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 17; ++i) p.items[i] = word(P_START[i]);

    // Fills the channel items of D and R, which have no bytes until now.
    refresh_measurement_items();
}

Group* RelayState::find(char code) {
    for (Group& g : groups_)
        if (g.code == code) return &g;
    return nullptr;
}

void RelayState::step_measurements() {
    std::uniform_int_distribution<int> step(-2, 2);
    // The walk stops at the edges: the first channel at 212 that draws +2 stays at 212.
    for (std::size_t c = 0; c < channels_.size(); ++c)
        channels_[c] = std::clamp(channels_[c] + step(random_), NOMINAL[c] - DRIFT_SPAN[c], NOMINAL[c] + DRIFT_SPAN[c]);
}

void RelayState::refresh_measurement_items() {
    // "D" items 3-7 and "R" items 0-4 are the same five channels.
    for (int c = 0; c < 5; ++c) {
        groups_[0].items[3 + c] = word(channels_[c]);
        groups_[1].items[c] = word(channels_[c]);
    }
}

Bytes RelayState::read_items(Group& group, const Mask& mask) {
    // The five channels are shared, so a read of either group moves the values of both, even when
    // the mask asks for none of them.
    if (group.code == 'D' || group.code == 'R') {
        if (drift_) step_measurements();
        refresh_measurement_items();
    }
    Bytes out;
    for (int i = 0; i < ITEM_SLOTS; ++i)
        if (mask_has(mask, i)) out.insert(out.end(), group.items[i].begin(), group.items[i].end());
    return out;
}

std::uint8_t RelayState::check_write(const Group& group, const Mask& mask, const Bytes& payload) const {
    if (!group.writable) return STATUS_READ_ONLY;
    std::size_t expected = 0;
    for (int i = 0; i < ITEM_SLOTS; ++i) {
        if (!mask_has(mask, i)) continue;
        if (!mask_has(group.known, i)) return STATUS_MALFORMED;
        expected += group.items[i].size();
    }
    // The exact length is settled before any value is read, because word_at() does not check
    // bounds. Writable groups hold two-byte items only, which is why the next pass steps by 2.
    if (payload.size() != expected) return STATUS_MALFORMED;

    std::size_t at = 0;
    for (int i = 0; i < ITEM_SLOTS; ++i) {
        if (!mask_has(mask, i)) continue;
        int v = word_at(payload, at);
        at += 2;
        if (group.code == 'G' && v != 50 && v != 60) return STATUS_OUT_OF_RANGE;
        if (group.code == 'P') {
            const Limit& l = P_LIMITS[std::size_t(i)];
            if (v < l.low || v > l.high) return STATUS_OUT_OF_RANGE;
            if (l.half_steps && v % 5 != 0) return STATUS_OUT_OF_RANGE;
        }
    }
    return STATUS_OK;
}

void RelayState::store(Group& group, const Mask& payload_mask, const Mask& mask, const Bytes& payload) {
    std::size_t at = 0;
    for (int i = 0; i < ITEM_SLOTS; ++i) {
        if (!mask_has(payload_mask, i)) continue;
        std::size_t size = group.items[i].size();
        // payload_mask tells which items the payload carries, and mask which of them are kept.
        // With items 0, 1 and 2 carried and only 0 and 2 kept, bytes 2 and 3 are passed over but
        // still counted in the offset.
        if (mask_has(mask, i))
            group.items[i].assign(payload.begin() + std::ptrdiff_t(at), payload.begin() + std::ptrdiff_t(at + size));
        at += size;
        if (mask_has(mask, i) && group.code == 'P' && i == store_off_item_) {
            const Limit& l = P_LIMITS[std::size_t(i)];
            // An item 0 sent as 150 is stored as 155, other items move by 1, and an index of 7
            // wraps to 0.
            int v = word_at(group.items[i], 0) + (l.half_steps ? 5 : 1);
            if (l.high == 7) v %= 8;
            group.items[i] = word(v);
        }
    }
}

}  // namespace sim
