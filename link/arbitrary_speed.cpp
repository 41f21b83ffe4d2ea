// Kept apart from <termios.h>: the kernel's termios2 definitions clash with the C library's.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "link/serial_device.h"

namespace serial {

bool set_arbitrary_speed(int fd, unsigned speed) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = speed;
    t.c_ospeed = speed;
    t.c_cflag &= ~(CBAUD << IBSHIFT);
    t.c_cflag |= BOTHER << IBSHIFT;
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    struct termios2 check {};
    return ioctl(fd, TCGETS2, &check) == 0 && (check.c_cflag & CBAUD) == BOTHER;
}

unsigned line_speed_of(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

}  // namespace serial
