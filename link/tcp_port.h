#pragma once
// A connection to a raw TCP serial device server: every byte written goes out on the server's
// serial line and every byte of the line comes back, with no framing of its own. The line's
// speed and stop bits are the server's settings; nothing here sets them.
#include <cstdint>
#include <string>

namespace serial {

// The step at which reaching a device server failed.
enum class TcpFailure {
    none,
    unknown_host,  // the host name has no address (or the lookup failed)
    refused,       // the server answered that nothing listens on the port
    unreachable,   // no answer within the time allowed, or no route to the host or network
    failed,        // any other failure of the socket (errno tells why)
};

// Time allowed to connect before the server counts as unreachable.
constexpr int TCP_CONNECT_MS = 5000;

// Connects to `host` (a name or a numeric address) on `port`, trying each of its addresses in
// turn, within `timeout_ms` in all. The connected socket, non-blocking, close-on-exec, with
// TCP_NODELAY (a frame goes out as soon as it is written); -1 with `failure` set (and errno) on
// failure.
int connect_tcp(const std::string& host, uint16_t port, TcpFailure& failure, int timeout_ms = TCP_CONNECT_MS);

}  // namespace serial
