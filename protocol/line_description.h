#pragma once
// How the line and the relay of a run are named: "COM1", "COM1 = /dev/ttyUSB0, 9600 bit/s",
// "from relay 1 on COM1", in the configured language; and the line as the shell programs and the
// journal name it.
#include <cstdint>
#include <string>

#include "protocol/relay_context.h"

// "COM1"; empty when the run has no port number.
std::string port_name(const RelayContext& relay);
// "COM1 = /dev/ttyUSB0, 9600 bit/s" (port 0 too: "COM0, 9600 bit/s"): the device with its control characters escaped
// and, when the whole does not fit `width` characters, its beginning left out ("COM1 = ...by-id/usb-X").
std::string line_description(const RelayContext& relay, size_t width);
// "from relay 1 on COM1" (`towards` false) or "to relay 1 on COM1"; without a port number the
// relay alone.
std::string relay_on_line(const RelayContext& relay, bool towards);
// "Relay 1, COM1 = /dev/ttyUSB0, 9600 bit/s", at most `width` characters.
std::string relay_and_line(const RelayContext& relay, size_t width);
// "COM1 = /dev/ttyUSB0, 9600 bit/s" as the shell programs name a line they opened or the journal
// recorded: the port as named, the device when it is not the port itself, the speed when known.
// Not escaped: the caller shows it as its output needs.
std::string line_name(const std::string& port, const std::string& device, uint32_t speed);
