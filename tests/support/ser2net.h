#pragma once
// Debian's ser2net as a TCP serial device server in front of a serial device (the simulator's
// pseudo-terminal), on a free port of the loopback interface: raw, for tests of tcp:HOST:PORT
// ports, or telnet with the COM-PORT option, for tests of rfc2217:HOST:PORT ones.
// It runs in the foreground from a configuration file the helper writes in a scratch directory,
// and goes with the object: ended, waited for, its files removed.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/paths.h"

namespace testing_support {

class Ser2net {
public:
    // Whether ser2net is installed (scripts/setup installs it).
    static bool installed();

    // Starts ser2net with one TCP connection on 127.0.0.1 (raw, or telnet with the COM-PORT option
    // when `rfc2217`) in front of `device` at `speed` bit/s, 8 data bits, no parity, 1 stop bit,
    // and waits (up to 5 s) until the port takes connections. running() tells whether it did.
    explicit Ser2net(const std::string& device, unsigned speed = 9600, bool rfc2217 = false);
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    bool running() const { return pid_ > 0 && port_ != 0; }
    uint16_t port() const { return port_; }
    // The port as the program takes it: "tcp:127.0.0.1:PORT" ("rfc2217:..." for a telnet one).
    std::string spec() const;
    // What ser2net wrote on its output and error output (for a failure message).
    std::string output() const;

private:
    TempDir dir_;
    pid_t pid_ = -1;
    uint16_t port_ = 0;
    bool rfc2217_ = false;
};

}  // namespace testing_support
