/*
 * Reads fault options into Fault records and merges those that apply to one request into a
 * FaultSet. parse_fault first splits off the frame numbers behind '@', then matches the rest
 * against the plain names and the three forms with a value. faults_for is given the request's
 * number by its caller and keeps no count of its own.
 */
#include "faults.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace sim {
namespace {

bool parse_number(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse
    // a good number. Base 0 also takes hex and octal: "0x10" is 16 and "010" is 8.
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

}  // namespace

bool parse_fault(const std::string& text, Fault& fault, std::string& error) {
    std::string spec = text;
    // Clears frame numbers left from an earlier use. After a false return the record may be partly
    // filled.
    fault = Fault{};
    auto at = spec.find('@');
    if (at != std::string::npos) {
        std::string list = spec.substr(at + 1);
        spec.resize(at);
        std::size_t from = 0;
        // "status=2@3,5" leaves "status=2" in `spec` and gives frames 3 and 5. An empty entry, as
        // in "@" or "3,", fails in parse_number. The upper limit of 1000000000 keeps the value
        // within a 32-bit unsigned.
        while (true) {
            auto comma = list.find(',', from);
            std::string item = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            long n = 0;
            if (!parse_number(item, 1, 1000000000L, n)) {
                error = "bad frame number '" + item + "' in fault '" + text + "'";
                return false;
            }
            fault.frames.push_back(unsigned(n));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }

    static const struct {
        const char* name;
        FaultKind kind;
    } plain[] = {
        {"silence", FaultKind::SILENCE},
        {"bad-header", FaultKind::BAD_HEADER},
        {"bad-data", FaultKind::BAD_DATA},
        {"echo", FaultKind::ECHO},
        {"noise", FaultKind::NOISE},
        {"confirm", FaultKind::CONFIRM},
        {"wrong-mask", FaultKind::WRONG_MASK},
        {"short-mask", FaultKind::SHORT_MASK},
        {"cut", FaultKind::CUT},
    };
    for (const auto& p : plain) {
        if (spec == p.name) {
            fault.kind = p.kind;
            return true;
        }
    }
    long n = 0;
    // rfind with position 0 tests only the start of the text. 0x30 passes the check below; 0x31
    // lies in range but is refused for its bit 0.
    if (spec.rfind("class=", 0) == 0) {
        // Only bits 4-6 carry the error class; anything else would change the frame kind.
        if (!parse_number(spec.substr(6), 0x10, 0x70, n) || (n & ~0x70) != 0) {
            error = "class must be 0x10..0x70 with only bits 4-6 set: '" + text + "'";
            return false;
        }
        fault.kind = FaultKind::CLASS;
        fault.value = std::uint8_t(n);
        return true;
    }
    if (spec.rfind("status=", 0) == 0) {
        // 0 is refused because FaultSet uses status 0 for no refusal.
        if (!parse_number(spec.substr(7), 1, 255, n)) {
            error = "status must be 1..255: '" + text + "'";
            return false;
        }
        fault.kind = FaultKind::STATUS;
        fault.value = std::uint8_t(n);
        return true;
    }
    if (spec.rfind("few-items=", 0) == 0) {
        // 0 is allowed here, as few_items marks "no fault" with -1.
        if (!parse_number(spec.substr(10), 0, 255, n)) {
            error = "few-items must be 0..255: '" + text + "'";
            return false;
        }
        fault.kind = FaultKind::FEW_ITEMS;
        fault.value = std::uint8_t(n);
        return true;
    }
    error = "unknown fault '" + text + "'";
    return false;
}

FaultSet faults_for(const std::vector<Fault>& faults, unsigned request) {
    FaultSet set;
    for (const Fault& f : faults) {
        // Faults that apply together add up: class bits 0x10 and 0x20 become 0x30, whereas for
        // status and few-items the last one in the list wins.
        if (!f.frames.empty() && std::find(f.frames.begin(), f.frames.end(), request) == f.frames.end()) continue;
        switch (f.kind) {
        case FaultKind::SILENCE: set.silence = true; break;
        case FaultKind::BAD_HEADER: set.bad_header = true; break;
        case FaultKind::BAD_DATA: set.bad_data = true; break;
        case FaultKind::ECHO: set.echo = true; break;
        case FaultKind::NOISE: set.noise = true; break;
        case FaultKind::CLASS: set.class_bits |= f.value; break;
        case FaultKind::STATUS: set.status = f.value; break;
        case FaultKind::CONFIRM: set.confirm = true; break;
        case FaultKind::WRONG_MASK: set.wrong_mask = true; break;
        case FaultKind::SHORT_MASK: set.short_mask = true; break;
        case FaultKind::FEW_ITEMS: set.few_items = f.value; break;
        case FaultKind::CUT: set.cut = true; break;
        }
    }
    return set;
}

}  // namespace sim
