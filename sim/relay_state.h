#pragma once
// What the relay holds: its identification and status group "D", the measurements "R" and the
// settings groups "G" and "P", every value in the relay's own (wire) form.
#include <array>
#include <cstdint>
#include <random>
#include <string>

#include "frames.h"

namespace sim {

constexpr int ITEM_SLOTS = 24;
constexpr int MASK_BYTES = 3;
constexpr int IDENTIFICATION_SIZE = 24;

// Status bytes the relay answers with.
constexpr std::uint8_t STATUS_OK = 0;
constexpr std::uint8_t STATUS_UNKNOWN = 1;           // no such group, subcode, operation or command
constexpr std::uint8_t STATUS_READ_ONLY = 2;         // the group cannot be written
constexpr std::uint8_t STATUS_MALFORMED = 3;         // prefix, mask, payload length or sequence wrong
constexpr std::uint8_t STATUS_OUT_OF_RANGE = 5;      // a written value outside the relay's limits
constexpr std::uint8_t STATUS_CONFIRM_MISMATCH = 9;  // the confirmation echo did not repeat the reply

using Mask = std::array<std::uint8_t, MASK_BYTES>;

inline bool mask_has(const Mask& mask, int item) { return mask[item / 8] & (0x80 >> (item % 8)); }
inline void mask_set(Mask& mask, int item, bool on) {
    if (on)
        mask[item / 8] |= std::uint8_t(0x80 >> (item % 8));
    else
        mask[item / 8] &= std::uint8_t(~(0x80 >> (item % 8)));
}

// The identification text: a 9-character prefix and the model name, NUL-padded to 24 bytes.
std::string identification_for_model(const std::string& model);

struct Group {
    char code = 0;
    bool writable = false;
    char state = 0;                       // settings groups: 'A' once active
    Mask known{};                         // the items this relay has
    std::array<Bytes, ITEM_SLOTS> items;  // wire form of each known item
};

class RelayState {
public:
    RelayState(const std::string& identification, bool drift, std::uint32_t seed);

    Group* find(char code);

    // Payload of the items in `mask` (already limited to known items), in item order. Reading a
    // group with measurements moves them a little first, unless drift is off.
    Bytes read_items(Group& group, const Mask& mask);

    // Checks a write without changing anything: STATUS_OK when `payload` holds exactly the
    // items of `mask`, each within the relay's limits.
    std::uint8_t check_write(const Group& group, const Mask& mask, const Bytes& payload) const;
    // Stores the items of `mask` from a payload laid out for `payload_mask` (which holds `mask`).
    void store(Group& group, const Mask& payload_mask, const Mask& mask, const Bytes& payload);

    // A relay that stores "P" item `item` one step off what it is sent (--store-off): the next
    // value up in its own form (5 tenths for item 0, 1 for the others, an index 7 becomes 0).
    // It still answers the write as taken. -1: every value is stored as sent.
    void store_off(int item) { store_off_item_ = item; }

    void take_access_code(std::int32_t code) {
        access_code_ = code;
        have_access_code_ = true;
    }
    bool have_access_code() const { return have_access_code_; }
    std::int32_t access_code() const { return access_code_; }

private:
    void step_measurements();
    void refresh_measurement_items();

    std::array<Group, 4> groups_;
    std::array<int, 5> channels_{};  // counts of the five measurement channels
    bool drift_;
    std::mt19937 random_;
    std::int32_t access_code_ = 0;
    bool have_access_code_ = false;
    int store_off_item_ = -1;
};

}  // namespace sim
