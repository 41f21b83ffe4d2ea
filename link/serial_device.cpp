#include "link/serial_device.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace serial {
namespace {

speed_t standard_speed(unsigned speed) {
    switch (speed) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

int fail(int fd, DeviceFailure* failure, DeviceFailure step) {
    int saved = errno;
    if (failure) *failure = step;
    close(fd);
    errno = saved;
    return -1;
}

}  // namespace

int open_serial_device(const std::string& path, unsigned speed, unsigned stop_bits, DeviceFailure* failure) {
    if (failure) *failure = DeviceFailure::none;
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (failure) *failure = DeviceFailure::open;
        return -1;
    }
    if (!isatty(fd)) {
        errno = ENOTTY;
        return fail(fd, failure, DeviceFailure::not_terminal);
    }
    // flock keeps a second program (or a second open) off the port, and the system drops it with
    // the process however that ends. TIOCEXCL is not used: it stays on the device after a killed
    // run while anyone else (a modem's other user) holds the line open, and the next run would be
    // refused the port.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        errno = EBUSY;
        return fail(fd, failure, DeviceFailure::locked);
    }

    termios t{};
    if (tcgetattr(fd, &t) != 0) return fail(fd, failure, DeviceFailure::settings);
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (stop_bits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t standard = standard_speed(speed);
    if (standard != B0) {
        cfsetispeed(&t, standard);
        cfsetospeed(&t, standard);
    }
    if (tcsetattr(fd, TCSANOW, &t) != 0) return fail(fd, failure, DeviceFailure::settings);
    if (standard == B0 && !set_arbitrary_speed(fd, speed)) {
        errno = EINVAL;
        return fail(fd, failure, DeviceFailure::speed);
    }

    // A pseudo-terminal has no modem lines: not a failure.
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &lines);

    // USB serial adapters add their latency timer to every reply unless told otherwise.
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && !(serial.flags & ASYNC_LOW_LATENCY)) {
        serial.flags |= ASYNC_LOW_LATENCY;
        (void)ioctl(fd, TIOCSSERIAL, &serial);
    }
    tcflush(fd, TCIOFLUSH);
    return fd;
}

}  // namespace serial
