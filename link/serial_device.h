#pragma once
// Opening a serial device (or a pseudo-terminal) the way the relay link needs it.
#include <string>

namespace serial {

// The step at which opening a device failed.
enum class DeviceFailure {
    none,
    open,          // open() itself (errno tells why)
    not_terminal,  // not a terminal device
    locked,        // another open holds the lock
    settings,      // the line settings were refused
    speed,         // the speed was refused
};

// Opens `path` non-blocking and locked against other programs, raw 8N1 or 8N2 at `speed`
// bit/s, HUPCL cleared, DTR and RTS raised where the device has modem lines, low-latency mode
// on USB serial where offered. Returns the descriptor, or -1 (errno set, and the failing step in
// `failure` when given) on failure.
int open_serial_device(const std::string& path, unsigned speed, unsigned stop_bits, DeviceFailure* failure = nullptr);

// Sets an arbitrary `speed` through the kernel's termios2 call; false when it refuses.
bool set_arbitrary_speed(int fd, unsigned speed);

// The output speed the kernel holds for `fd` in bit/s, whatever way it was set; 0 on failure.
unsigned line_speed_of(int fd);

}  // namespace serial
