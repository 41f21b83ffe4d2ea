/*
 * Turns option texts into one curve group and a table of commands with their status bytes, and
 * saves the group's two items to a file after a write. find hands out a pointer to the group held
 * here, and stored recognises the group by that same address.
 */
#include "curves.h"

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

// Empty text is refused first, as strtol would read it as 0. `value` is overwritten even when the
// result is false.
bool whole_number(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

}  // namespace

bool CurveSupport::add_curve_group(const std::string& option, std::string& error) {
    // Set before any check so that each early return carries it; it stays set on success, so only
    // the return value tells the outcome.
    error =
        "--curve-group needs CODE[:TEXT:TABLE] (a letter other than D, R, G and P, then byte sizes 2 to 1024), not '" +
        option + "'";
    long text = 16, table = 1024;
    // The KVX groups keep their own codes.
    if (option.empty() || option[0] == ':' || std::uint8_t(option[0]) < 0x21 ||
        std::string("DRGP").find(option[0]) != std::string::npos)
        return false;
    if (option.size() > 1) {
        // The search starts behind the first colon. "A:16:512" finds index 4, giving "16" and
        // "512"; "A::512" gives an empty size and is refused.
        std::size_t colon = option.find(':', 2);
        if (option[1] != ':' || colon == std::string::npos ||
            !whole_number(option.substr(2, colon - 2), 2, 1024, text) ||
            !whole_number(option.substr(colon + 1), 2, 1024, table))
            return false;
    }
    Group g;
    g.code = option[0];
    g.writable = true;
    mask_set(g.known, 0, true);
    mask_set(g.known, 1, true);
    g.items[0] = Bytes(std::size_t(text), 0);
    g.items[1] = Bytes(std::size_t(table), 0);
    group_ = g;
    return true;
}

bool CurveSupport::add_command(const std::string& option, std::string& error) {
    error = "--command needs CODE[=STATUS] (a letter, then 0 to 255), not '" + option + "'";
    long status = 0;
    if (option.empty() || std::uint8_t(option[0]) < 0x21 || option[0] == 'Z') return false;
    // A bare code keeps status 0, but "A=" is refused because its number is empty. Repeating a
    // code replaces its status.
    if (option.size() > 1 && (option[1] != '=' || !whole_number(option.substr(2), 0, 255, status))) return false;
    commands_[std::uint8_t(option[0])] = std::uint8_t(status);
    return true;
}

Group* CurveSupport::find(char code) { return group_ && group_->code == code ? &*group_ : nullptr; }

std::optional<std::uint8_t> CurveSupport::command_status(std::uint8_t code) const {
    auto it = commands_.find(code);
    if (it == commands_.end()) return std::nullopt;
    return it->second;
}

void CurveSupport::stored(const Group& group) const {
    // Compares addresses, not contents: a copy of the curve group is ignored.
    if (output_.empty() || !group_ || &group != &*group_) return;
    // Written beside the file and renamed over it, so a reader never sees half a curve.
    std::string temporary = output_ + ".part";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return;
    bool ok = std::fwrite(group.items[0].data(), 1, group.items[0].size(), f) == group.items[0].size() &&
              std::fwrite(group.items[1].data(), 1, group.items[1].size(), f) == group.items[1].size();
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts. It stands
    // first in the condition so that the file is closed even after a failed write.
    ok = std::fclose(f) == 0 && ok;
    if (ok)
        std::rename(temporary.c_str(), output_.c_str());
    else
        std::remove(temporary.c_str());
}

}  // namespace sim
