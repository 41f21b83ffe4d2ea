#include "link/relay_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "link/descriptor_port.h"
#include "link/serial_device.h"
#include "os/paths.h"

RelayLink relay_link = {-1};

namespace {

constexpr int PORT_INDEXES = 35;
constexpr unsigned MIN_SPEED = 10;
constexpr unsigned MAX_SPEED = 115200;

std::unique_ptr<serial::DescriptorPort> open_port;

// COM<N> of the suite directory (a link to a device, or a device node), else /dev/ttyS<N-1>.
std::string device_path(int index) {
    std::string name = "COM" + std::to_string(index + 1);
    std::string entry = os::resolve_path(os::suite_directory() + "/" + name);
    struct stat st{};
    if (stat(entry.c_str(), &st) == 0) return entry;
    return "/dev/ttyS" + std::to_string(index);
}

}  // namespace

int open_link(uint16_t port_number, uint16_t line_speed, uint16_t stop_bits) {
    if (open_port) return 0;  // the port of the run is already open
    int index = int(port_number) - 1;
    relay_link.port_index = index;
    if (index < 0 || index >= PORT_INDEXES) return 0;
    unsigned speed = line_speed;
    if (speed < MIN_SPEED || speed > MAX_SPEED) return 0;
    if (stop_bits != 1 && stop_bits != 2) return 0;
    int fd = serial::open_serial_device(device_path(index), speed, stop_bits);
    if (fd < 0) return 0;
    open_port = std::make_unique<serial::DescriptorPort>(fd, true);
    serial::set_port(open_port.get());
    return 1;
}

int close_link() {
    if (open_port) {
        if (serial::port() == open_port.get()) serial::set_port(nullptr);
        open_port.reset();  // sends what is queued; HUPCL is clear, so the line stays up
    }
    return 1;
}

int link_write_text(const char* text) {
    serial::Port* p = serial::port();
    if (!p || !text) return 0;
    for (const char* c = text; *c; ++c) p->put_byte(uint8_t(*c));
    p->flush();
    return 1;
}
