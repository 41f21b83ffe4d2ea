#pragma once
// Faults the relay plays on request: each applies to the Nth request frames addressed to it
// (counted from 1; broadcasts, continue frames, confirmation echoes and repeat requests are not
// requests), or to every request when no number is given.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class FaultKind {
    SILENCE,     // no reply, the request is not acted on
    BAD_HEADER,  // reply with a wrong header check
    BAD_DATA,    // reply with a wrong data check
    ECHO,        // the request comes back first, as on a two-wire line
    NOISE,       // junk bytes (never the start byte) before the reply
    CLASS,       // error class bits 4-6 set in the reply's kind byte
    STATUS,      // the reply refuses with a status byte
    CONFIRM,     // the reply asks for the confirmation echo before the final reply
    WRONG_MASK,  // a write is confirmed with another mask
    SHORT_MASK,  // a read reply leaves out items 2 and 3
    FEW_ITEMS,   // a read reply carries only the first N items asked for
    CUT,         // the line goes dead half-way through the reply and comes back a second later
};

struct Fault {
    FaultKind kind;
    std::uint8_t value = 0;        // CLASS: the bits; STATUS: the status byte; FEW_ITEMS: N
    std::vector<unsigned> frames;  // empty: every request
};

// The faults of one exchange.
struct FaultSet {
    bool silence = false, bad_header = false, bad_data = false, echo = false, noise = false;
    bool confirm = false, wrong_mask = false, short_mask = false;
    bool cut = false;
    std::uint8_t class_bits = 0;
    std::uint8_t status = 0;  // 0: no refusal
    int few_items = -1;       // >= 0: a read reply carries only the first this many items asked for
};

// Parses "KIND[@N[,N...]]"; false with `error` set when the text is not a fault.
bool parse_fault(const std::string& text, Fault& fault, std::string& error);

// The faults in force for request number `request` (1-based).
FaultSet faults_for(const std::vector<Fault>& faults, unsigned request);

}  // namespace sim
