#pragma once
// What a port is named by: a serial device's path, `tcp:HOST:PORT` for a raw TCP serial device
// server (the relay's line comes out of a box on the network), or `rfc2217:HOST:PORT` for one that
// speaks telnet with the COM-PORT option (the program sets the speed and framing of its port). The
// same names serve a suite's COM<N> text file, a command line's port and a fleet's inventory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace serial {

struct PortSpec {
    enum class Kind { device, tcp };
    Kind kind = Kind::device;
    std::string device;     // Kind::device: the path
    std::string host;       // Kind::tcp: a host name, an IPv4 address or an IPv6 address (no brackets)
    uint16_t tcp_port = 0;  // Kind::tcp: 1 to 65535
    bool rfc2217 = false;   // Kind::tcp: the server speaks telnet with the COM-PORT option
};

// Why a name is not one of a port.
enum class SpecFault {
    none,
    bad_host,    // tcp: with no host, or a host that is not a host name or address
    bad_port,    // tcp: with a TCP port that is not a number from 1 to 65535
    empty,       // nothing but blanks
    not_tcp,     // a port file that holds something other than tcp:HOST:PORT or rfc2217:HOST:PORT
    unreadable,  // a port file that cannot be read (missing, not a regular file, too large...)
};

constexpr std::string_view TCP_PREFIX = "tcp:";
constexpr std::string_view RFC2217_PREFIX = "rfc2217:";

// Whether `text` names a TCP device server (begins with "tcp:" or "rfc2217:").
bool is_tcp_spec(std::string_view text);

// `text` as a port: "tcp:HOST:PORT" or "rfc2217:HOST:PORT" (HOST a name, an IPv4 address, or an
// IPv6 address in brackets: "tcp:[::1]:7000"), anything else a device path. Leading and trailing
// blanks and line ends are dropped. SpecFault::none when `spec` holds it.
SpecFault parse_port_spec(std::string_view text, PortSpec& spec);

// The spec as it is written ("tcp:HOST:PORT" or "rfc2217:HOST:PORT", the brackets back around an
// IPv6 address).
std::string spec_text(const PortSpec& spec);

// A suite's COM<N> text file: one line "tcp:HOST:PORT" or "rfc2217:HOST:PORT" (blanks and a line
// end around it allowed),
// at most PORT_FILE_MAX bytes, read through the data-file reader. SpecFault::none with `spec`
// set; otherwise the fault, and `reason` (when given) says why in words.
constexpr size_t PORT_FILE_MAX = 512;
SpecFault read_port_file(std::string_view path, PortSpec& spec, std::string* reason = nullptr);

}  // namespace serial
