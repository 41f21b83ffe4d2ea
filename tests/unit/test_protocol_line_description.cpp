// The line as the shell programs and the journal name it: the port, the device when it is another
// name, the speed when known.
#include <gtest/gtest.h>

#include "protocol/line_description.h"

namespace {

struct LineNameCase {
    const char* what;
    std::string port, device;
    uint32_t speed;
    std::string name;
};

TEST(LineName, NamesThePortTheDeviceItMeansAndTheSpeed) {
    const LineNameCase cases[] = {
        {"a port and its device", "COM1", "/dev/pts/3", 9600, "COM1 = /dev/pts/3, 9600 bit/s"},
        {"a device named as the port", "/dev/ttyS0", "/dev/ttyS0", 19200, "/dev/ttyS0, 19200 bit/s"},
        {"no device", "tcp:127.0.0.1:4001", "", 300, "tcp:127.0.0.1:4001, 300 bit/s"},
        {"a speed not known", "COM2", "/dev/ttyUSB0", 0, "COM2 = /dev/ttyUSB0"},
        {"bytes left as they are, for the caller to show", "COM1", "/dev/\x1b[2J", 9600,
         "COM1 = /dev/\x1b[2J, 9600 bit/s"},
    };
    for (const LineNameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(line_name(c.port, c.device, c.speed), c.name);
    }
}

}  // namespace
