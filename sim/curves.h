#pragma once
// What a relay with curves and commands holds besides the KVX groups: one curve group (item 0 the
// curve's identification text, item 1 its table, both kept exactly as written) and the commands
// it knows, each with the status byte it answers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "relay_state.h"

namespace sim {

class CurveSupport {
public:
    // "CODE[:TEXT:TABLE]": a writable group CODE of item 0 with TEXT bytes (default 16) and item
    // 1 with TABLE bytes (default 1024), each 2 to 1024 (the relay's write check reads a word of
    // every item). False with the reason in `error`.
    bool add_curve_group(const std::string& option, std::string& error);
    // "CODE[=STATUS]": a command the relay answers with STATUS (default 0, 0 to 255).
    bool add_command(const std::string& option, std::string& error);
    // After every write of the curve group, `path` holds item 0 then item 1, replaced whole.
    void set_output(const std::string& path) { output_ = path; }

    // The curve group when its code is `code`.
    Group* find(char code);
    // The status byte the relay answers command `code` with, when it knows the command.
    std::optional<std::uint8_t> command_status(std::uint8_t code) const;
    // To be called once a write of `group` is stored.
    void stored(const Group& group) const;

private:
    std::optional<Group> group_;
    std::map<std::uint8_t, std::uint8_t> commands_;
    std::string output_;
};

}  // namespace sim
