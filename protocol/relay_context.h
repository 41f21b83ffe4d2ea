#pragma once
// What every relay operation needs besides its record: the line engine, the relay addressed and
// the rights of the run. Start-up fills it and hands it down; nothing below reads it from
// elsewhere.
#include <cstdint>
#include <functional>
#include <string>

#include "protocol/journal.h"
#include "protocol/line_engine.h"

using AccessLevel = uint16_t;
constexpr AccessLevel ACCESS_NONE = 0;
constexpr AccessLevel ACCESS_FULL = 5;
constexpr AccessLevel ACCESS_READ = 7;

struct RelayContext {
    LineEngine* engine = nullptr;  // the line of the run; nullptr offline
    uint16_t relay_number = 0;     // the unit addressed
    AccessLevel access_level = ACCESS_NONE;
    // The full-access word, NUL-terminated: broadcast as the access code ahead of writes.
    char access_code[8] = {};
    // The line as the user knows it, for what the screens say: the port number (COM<N>; 0 when
    // none was configured), the device it means (empty when none) and the speed in bit/s.
    uint16_t port_number = 0;
    std::string device;
    uint32_t line_speed = 0;
    // The journal every write goes through (nullptr: none).
    WriteJournal* journal = nullptr;
    // Set by start-up when the port did not open: tries it again, true when it now is (`engine`
    // then talks through it), else shows why not, as at start-up. Empty when there is none to try.
    std::function<bool()> reopen_port;
};
