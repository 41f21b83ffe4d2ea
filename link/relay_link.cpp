/*
 * Opens the port of a run and keeps it in a RelayLink as a DescriptorPort, so that a serial device
 * and a network connection are used alike. A port number is resolved to a suite entry or a system
 * device, any other text is parsed as a spec, and both ways end in open_device or open_tcp. The
 * device's name is stored before the opening is tried, so that a failure can be reported by name;
 * the port is stored only once the opening has succeeded. A link that holds a port refuses another
 * open until close_link has reset it.
 */
#include "link/relay_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "link/port_spec.h"
#include "link/serial_device.h"
#include "link/tcp_port.h"
#include "os/paths.h"

namespace {

constexpr int PORT_INDEXES = LINK_PORTS;
constexpr unsigned MIN_SPEED = LINK_MIN_SPEED;
constexpr unsigned MAX_SPEED = LINK_MAX_SPEED;

// COM<N> of the suite directory (a link to a device, a device node, or a text file naming a
// device server), else /dev/ttyS<N-1>. An entry that is there is the port even when it leads
// nowhere: lstat, not stat, so that a link is a device whatever it points at.
std::string device_path(int index, bool& port_file) {
    // Names count from 1 and indexes from 0: index 0 is COM1 in the suite directory, or /dev/ttyS0
    // without such an entry.
    std::string name = "COM" + std::to_string(index + 1);
    std::string entry = os::resolve_path(os::suite_directory() + "/" + name);
    struct stat st {};
    port_file = false;
    if (lstat(entry.c_str(), &st) == 0) {
        port_file = S_ISREG(st.st_mode);
        return entry;
    }
    return "/dev/ttyS" + std::to_string(index);
}

LinkOpenError from_device_failure(serial::DeviceFailure failure, int error);

// The faults of a file as a whole share bad_port_file. Empty text given as a spec does not get
// here: open_link_spec answers it itself.
LinkOpenError from_spec_fault(serial::SpecFault fault) {
    switch (fault) {
    case serial::SpecFault::none: return LinkOpenError::none;
    case serial::SpecFault::bad_host: return LinkOpenError::bad_host;
    case serial::SpecFault::bad_port: return LinkOpenError::bad_tcp_port;
    case serial::SpecFault::empty:
    case serial::SpecFault::not_tcp:
    case serial::SpecFault::unreadable: break;
    }
    return LinkOpenError::bad_port_file;
}

LinkOpenError from_tcp_failure(serial::TcpFailure failure) {
    switch (failure) {
    case serial::TcpFailure::none: return LinkOpenError::none;
    case serial::TcpFailure::unknown_host: return LinkOpenError::bad_host;
    case serial::TcpFailure::refused: return LinkOpenError::tcp_refused;
    case serial::TcpFailure::unreachable: return LinkOpenError::tcp_unreachable;
    case serial::TcpFailure::failed: break;
    }
    return LinkOpenError::tcp_failed;
}

LinkOpenError from_com_port_failure(serial::ComPortFailure failure) {
    switch (failure) {
    case serial::ComPortFailure::none: return LinkOpenError::none;
    case serial::ComPortFailure::refused: return LinkOpenError::com_port_refused;
    case serial::ComPortFailure::settings: return LinkOpenError::com_port_settings;
    case serial::ComPortFailure::silent: return LinkOpenError::com_port_silent;
    case serial::ComPortFailure::closed: break;
    }
    return LinkOpenError::tcp_failed;
}

// A device server's connection behind the same port as a serial device's descriptor. A raw
// server's line runs at the server's settings; a COM-PORT server's port is set to the speed and
// stop bits given, and its line then has that pace.
LinkOpenError open_tcp(RelayLink& link, const serial::PortSpec& spec, unsigned speed, uint16_t stop_bits) {
    // For a port file this replaces the file's path, so messages from here on name the server.
    link.device = serial::spec_text(spec);
    link.tcp = true;
    // Checked before connecting, so that a wrong setting costs no wait on the network. A raw
    // server's settings are its own, hence no check for it.
    if (spec.rfc2217) {
        if (speed < MIN_SPEED || speed > MAX_SPEED) return LinkOpenError::bad_speed;
        if (stop_bits != 1 && stop_bits != 2) return LinkOpenError::bad_stop_bits;
    }
    serial::TcpFailure failure = serial::TcpFailure::none;
    int fd = serial::connect_tcp(spec.host, spec.tcp_port, failure);
    if (fd < 0) return from_tcp_failure(failure);
    // The port stays local until all steps have succeeded; a failed negotiation returns with
    // link.port still null.
    auto port = std::make_unique<serial::DescriptorPort>(fd, true);
    if (spec.rfc2217) {
        auto stream = std::make_unique<serial::TelnetStream>();
        serial::ComPortFailure set =
            serial::negotiate_com_port(fd, *stream, speed, uint8_t(stop_bits), serial::TCP_CONNECT_MS);
        if (set != serial::ComPortFailure::none) return from_com_port_failure(set);
        // The stream that took part in the negotiation goes on to serve the port, rather than a
        // fresh one.
        port->use_telnet(std::move(stream));
        port->set_line_speed(speed);
    } else {
        port->watch_for_telnet();
    }
    link.port = std::move(port);
    return LinkOpenError::none;
}

// The caller must have set link.device. The tcp flag is cleared because an earlier failed try on
// the same link may have left it set.
LinkOpenError open_device(RelayLink& link, unsigned speed, uint16_t stop_bits) {
    link.tcp = false;
    if (speed < MIN_SPEED || speed > MAX_SPEED) return LinkOpenError::bad_speed;
    if (stop_bits != 1 && stop_bits != 2) return LinkOpenError::bad_stop_bits;
    serial::DeviceFailure failure = serial::DeviceFailure::none;
    int fd = serial::open_serial_device(link.device, speed, stop_bits, &failure);
    // errno must be read before any other call can change it; open_serial_device keeps it intact
    // across its own close.
    if (fd < 0) return from_device_failure(failure, errno);
    link.port = std::make_unique<serial::DescriptorPort>(fd, true);
    link.port->set_line_speed(speed);
    return LinkOpenError::none;
}

// Two digits at most keeps std::stoi from throwing and the value within uint16_t. "0" and "99"
// pass here and are refused by open_link's range check; "100" is taken as a device path.
bool is_port_number(const std::string& text) {
    if (text.empty() || text.size() > 2) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

LinkOpenError from_device_failure(serial::DeviceFailure failure, int error) {
    switch (failure) {
    case serial::DeviceFailure::open:
        // ENXIO and ENODEV mean a node with no device behind it, and ELOOP a chain of links that
        // leads nowhere: to the user, each is a missing device.
        if (error == ENOENT || error == ENOTDIR || error == ENXIO || error == ENODEV || error == ELOOP)
            return LinkOpenError::missing;
        if (error == EACCES || error == EPERM || error == EROFS) return LinkOpenError::no_permission;
        if (error == EBUSY) return LinkOpenError::busy;
        return LinkOpenError::failed;
    case serial::DeviceFailure::not_terminal: return LinkOpenError::not_serial;
    case serial::DeviceFailure::locked: return LinkOpenError::busy;
    case serial::DeviceFailure::settings: return LinkOpenError::refused;
    case serial::DeviceFailure::speed: return LinkOpenError::bad_speed;
    case serial::DeviceFailure::none: break;
    }
    return LinkOpenError::failed;
}

}  // namespace

// The strings are literals and must not be freed. Their limits are written out, so they have to
// follow LINK_PORTS, LINK_MIN_SPEED and LINK_MAX_SPEED by hand.
const char* link_open_error_text(LinkOpenError error) {
    switch (error) {
    case LinkOpenError::none: return "the port is open";
    case LinkOpenError::bad_port_number: return "the port number is not one of 1 to 35";
    case LinkOpenError::bad_speed: return "the line speed is not one the port can take (10 to 115200 bit/s)";
    case LinkOpenError::bad_stop_bits: return "the stop bits are neither 1 nor 2";
    case LinkOpenError::already_open: return "the port is already open";
    case LinkOpenError::missing: return "the device does not exist";
    case LinkOpenError::busy: return "the port is in use or locked by another program";
    case LinkOpenError::not_serial: return "the device is not a serial port";
    case LinkOpenError::no_permission: return "no permission to open the device";
    case LinkOpenError::refused: return "the device refused the line settings";
    case LinkOpenError::failed: return "the device could not be opened";
    case LinkOpenError::bad_port_file:
        return "the port's file does not hold one line tcp:HOST:PORT or rfc2217:HOST:PORT";
    case LinkOpenError::bad_host: return "the device server's host is not a known host name or address";
    case LinkOpenError::bad_tcp_port: return "the device server's TCP port is not a number from 1 to 65535";
    case LinkOpenError::tcp_refused: return "the device server refused the connection";
    case LinkOpenError::tcp_unreachable: return "the device server cannot be reached";
    case LinkOpenError::tcp_failed: return "the connection to the device server failed";
    case LinkOpenError::com_port_refused: return "the device server refused the COM-PORT option (RFC 2217)";
    case LinkOpenError::com_port_settings: return "the device server did not take the line settings";
    case LinkOpenError::com_port_silent: return "the device server did not answer the COM-PORT negotiation in time";
    }
    return "the device could not be opened";
}

std::string link_device_meant(const RelayLink& link) {
    if (link.device.empty()) return {};
    struct stat st {};
    if (lstat(link.device.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return link.device;
    // realpath follows the whole chain of links and allocates its result, which is freed here. It
    // fails when the target is gone.
    if (char* real = realpath(link.device.c_str(), nullptr)) {
        std::string meant = real;
        free(real);
        return meant;
    }
    char target[PATH_MAX];
    // For an unplugged adapter the link's own text is still readable, one step deep. readlink adds
    // no terminating zero, so the string is built from the length.
    ssize_t n = readlink(link.device.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, size_t(n)) : link.device;
}

LinkOpenError open_link(RelayLink& link, uint16_t port_number, uint16_t line_speed, uint16_t stop_bits) {
    // Tested before any field is written, so a refused second open leaves the description of the
    // open port as it was.
    if (link.port) return LinkOpenError::already_open;
    // Port 0 becomes -1 and fails the range check below, as does 36, which becomes 35.
    int index = int(port_number) - 1;
    link.port_index = index;
    if (index < 0 || index >= PORT_INDEXES) return LinkOpenError::bad_port_number;
    bool port_file = false;
    link.device = device_path(index, port_file);
    if (port_file) {
        serial::PortSpec spec;
        // On a fault link.device still holds the file's path, so the message points at the file to
        // correct.
        serial::SpecFault fault = serial::read_port_file(link.device, spec);
        if (fault != serial::SpecFault::none) return from_spec_fault(fault);
        return open_tcp(link, spec, line_speed, stop_bits);
    }
    return open_device(link, line_speed, stop_bits);
}

LinkOpenError open_link_spec(RelayLink& link, const std::string& spec, uint16_t line_speed, uint16_t stop_bits) {
    if (link.port) return LinkOpenError::already_open;
    if (is_port_number(spec)) return open_link(link, uint16_t(std::stoi(spec)), line_speed, stop_bits);
    link.port_index = -1;
    serial::PortSpec parsed;
    serial::SpecFault fault = serial::parse_port_spec(spec, parsed);
    if (fault == serial::SpecFault::empty) {
        link.device.clear();
        return LinkOpenError::missing;
    }
    // Only text with a server prefix can fail here, since anything else that is not empty is a
    // device path. The text is kept as typed because no parsed form exists.
    if (fault != serial::SpecFault::none) {
        link.device = spec;
        link.tcp = true;
        return from_spec_fault(fault);
    }
    if (parsed.kind == serial::PortSpec::Kind::tcp) return open_tcp(link, parsed, line_speed, stop_bits);
    link.device = parsed.device;
    return open_device(link, line_speed, stop_bits);
}

int close_link(RelayLink& link) {
    // Resetting a link that has no port does nothing, so closing twice is allowed.
    link.port.reset();  // sends what is queued; HUPCL is clear, so the line stays up
    return 1;
}

int link_write_text(RelayLink& link, const char* text) {
    if (!link.port || !text) return 0;
    // Stops at the terminating zero, so a zero byte cannot be sent this way. The single flush
    // comes after the last byte; empty text still gives 1.
    for (const char* c = text; *c; ++c) link.port->put_byte(uint8_t(*c));
    link.port->flush();
    return 1;
}
