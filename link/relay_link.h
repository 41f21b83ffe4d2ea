#pragma once
// The serial port of a run: opened once at start-up from the configuration record, closed just
// before the hand-back to the launcher. Its owner holds it (start-up's run state) and hands the
// port to the line engine.
#include <cstdint>
#include <memory>
#include <string>

#include "link/descriptor_port.h"

struct RelayLink {
    int port_index = -1;  // port_number - 1 (-1 when no port number was accepted)
    std::string device;   // the device the port means, or "tcp:HOST:PORT" / "rfc2217:HOST:PORT" for a device server
    bool tcp = false;     // the port is a connection to a TCP serial device server
    std::unique_ptr<serial::DescriptorPort> port;  // the open port, or nullptr
};

// What a port open takes: port numbers 1 to LINK_PORTS, speeds from LINK_MIN_SPEED to
// LINK_MAX_SPEED bit/s.
inline constexpr int LINK_PORTS = 35;
inline constexpr unsigned LINK_MIN_SPEED = 10;
inline constexpr unsigned LINK_MAX_SPEED = 115200;

// Why a port did not open. The screen shows it in the configured language; the reason goes to the
// error output too, once the terminal is given back.
enum class LinkOpenError {
    none,
    bad_port_number,    // outside 1 to 35
    bad_speed,          // outside 10 to 115200 bit/s, or a rate the device will not take
    bad_stop_bits,      // other than 1 or 2
    already_open,       // the link already has its port
    missing,            // the device does not exist (a COM<N> link to an unplugged adapter, too)
    busy,               // another program holds or has locked the port
    not_serial,         // the device is not a terminal device
    no_permission,      // the device may not be opened by this user
    refused,            // the device would not take the line settings (termios)
    failed,             // any other failure to open the device
    bad_port_file,      // a COM<N> text file that does not hold tcp:HOST:PORT (or cannot be read)
    bad_host,           // tcp: with no host, a host that is no host name or address, or one unknown
    bad_tcp_port,       // tcp: with a TCP port that is not a number from 1 to 65535
    tcp_refused,        // the device server refused the connection (nothing listens on that port)
    tcp_unreachable,    // the device server did not answer in time, or there is no route to it
    tcp_failed,         // any other failure to connect to the device server
    com_port_refused,   // rfc2217: the device server does not do the COM-PORT option
    com_port_settings,  // rfc2217: the device server set other line settings than those asked
    com_port_silent,    // rfc2217: the device server did not answer the negotiation in time
};

// A sentence for `error`, e.g. "the device does not exist".
const char* link_open_error_text(LinkOpenError error);

// The device `link` means, as the user knows it: where its COM<N> entry leads when it is a
// symbolic link (the device itself when it is there, else the link's text), else its device.
// Empty when no device was settled (a port number out of range).
std::string link_device_meant(const RelayLink& link);

// Opens port `port_number` (1 = first port; indexes 0 to 34) at `line_speed` bit/s (10 to
// 115200), 8 data bits, no parity, `stop_bits` (1 or 2), DTR and RTS raised. The port is the
// entry COM<N> of the suite directory when it exists, else /dev/ttyS<N-1>: a symbolic link or a
// device node there is the device, even a link to a missing device (then the open fails: it never
// falls back to another line); a regular file there is a text file holding tcp:HOST:PORT, a TCP
// serial device server (see open_link_spec). LinkOpenError::none when open.
LinkOpenError open_link(RelayLink& link, uint16_t port_number, uint16_t line_speed, uint16_t stop_bits);

// Opens the port `spec` names: a port number of the suite ("1" to "35", as open_link), a serial
// device's path ("/dev/ttyUSB0", at `line_speed` and `stop_bits` as open_link),
// "tcp:HOST:PORT", a raw TCP serial device server, connected within serial::TCP_CONNECT_MS (the
// speed and stop bits are then the server's own settings and these are ignored), or
// "rfc2217:HOST:PORT", a device server that speaks telnet's COM-PORT option: connected the same
// way, then its port set to `line_speed`, 8 data bits, no parity and `stop_bits` (the server's
// answers awaited within serial::TCP_CONNECT_MS). Time-outs, retries and budgets of the exchanges
// are the line engine's on every kind of port.
// LinkOpenError::none when open; `link.device` names what was opened or tried.
LinkOpenError open_link_spec(RelayLink& link, const std::string& spec, uint16_t line_speed, uint16_t stop_bits);

// Closes the port without hanging up a modem line (DTR is left as it is). Returns 1.
int close_link(RelayLink& link);

// Writes `text` on the line (the modem string at start-up). 1 when the link is open, else 0.
int link_write_text(RelayLink& link, const char* text);
