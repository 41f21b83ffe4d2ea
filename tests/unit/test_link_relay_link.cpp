// The termios link on a real pseudo-terminal: the suite's COM1 points at its slave.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/port.h"
#include "link/relay_link.h"
#include "link/serial_device.h"
#include "support/paths.h"

namespace {

class LinkRelayLink : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        slave_name = name;
        std::filesystem::create_directory(suite / "KVX");
        std::filesystem::create_symlink(slave_name, suite / "COM1");
        here = std::make_unique<testing_support::ChangeDir>(suite / "KVX");
    }
    void TearDown() override {
        close_link(link);
        here.reset();
        close(master);
        close(slave);
    }
    termios attributes() {
        termios t{};
        tcgetattr(slave, &t);
        return t;
    }
    std::string read_master(size_t n) {
        std::string got;
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0) break;
            char buf[64];
            ssize_t r = read(master, buf, sizeof buf);
            if (r <= 0) break;
            got.append(buf, size_t(r));
        }
        return got;
    }

    testing_support::TempDir suite;
    std::unique_ptr<testing_support::ChangeDir> here;
    RelayLink link;
    int master = -1, slave = -1;
    std::string slave_name;
};

TEST_F(LinkRelayLink, OpensTheSuitesCom1Raw) {
    ASSERT_EQ(open_link(link, 1, 9600, 1), LinkOpenError::none);
    EXPECT_EQ(link.port_index, 0);
    termios t = attributes();
    EXPECT_EQ(t.c_cflag & CSIZE, CS8);
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | HUPCL | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & (CLOCAL | CREAD), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));

    // A second open, by the program or by anyone else, fails while the port is open.
    EXPECT_EQ(open_link(link, 1, 9600, 1), LinkOpenError::already_open);
    RelayLink second;
    EXPECT_EQ(open_link(second, 1, 9600, 1), LinkOpenError::busy);
    int other = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other >= 0) {
        EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
        close(other);
    }

    // Bytes both ways through the port operations.
    EXPECT_EQ(link_write_text(link, "ATZ\r"), 1);
    EXPECT_EQ(read_master(4), "ATZ\r");
    ASSERT_EQ(write(master, "\x01\x7f", 2), 2);
    serial::Port* port = link.port.get();
    ASSERT_NE(port, nullptr);
    int waits = 0;
    while (!port->byte_waiting() && waits++ < 40) port->wait_byte_until_tick();
    EXPECT_EQ(port->take_byte(), 0x01);
    EXPECT_EQ(port->take_byte(), 0x7F);
    EXPECT_EQ(port->take_byte(), -1);

    EXPECT_EQ(close_link(link), 1);
    EXPECT_EQ(link.port, nullptr);
    EXPECT_EQ(link_write_text(link, "x"), 0);
}

TEST_F(LinkRelayLink, TwoStopBitsAndOtherSpeeds) {
    ASSERT_EQ(open_link(link, 1, 19200, 2), LinkOpenError::none);
    termios t = attributes();
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB), unsigned(CS8));
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_EQ(serial::line_speed_of(slave), 19200u);
    close_link(link);

    // A rate outside the standard ones goes through the kernel's arbitrary-rate call.
    ASSERT_EQ(open_link(link, 1, 1000, 1), LinkOpenError::none);
    EXPECT_EQ(serial::line_speed_of(slave), 1000u);
}

TEST_F(LinkRelayLink, RefusedOpensSayWhy) {
    struct {
        uint16_t port, speed, stop_bits;
        LinkOpenError reason;
    } cases[] = {{0, 9600, 1, LinkOpenError::bad_port_number},
                 {36, 9600, 1, LinkOpenError::bad_port_number},
                 {2, 9600, 1, LinkOpenError::missing} /* no COM2, no /dev/ttyS1 here */,
                 {1, 9, 1, LinkOpenError::bad_speed},
                 {1, 9600, 3, LinkOpenError::bad_stop_bits},
                 {1, 9600, 0, LinkOpenError::bad_stop_bits}};
    for (auto& c : cases) {
        if (c.port == 2 && access("/dev/ttyS1", F_OK) == 0) continue;
        RelayLink refused;
        EXPECT_EQ(open_link(refused, c.port, c.speed, c.stop_bits), c.reason)
            << c.port << " " << c.speed << " " << c.stop_bits;
        EXPECT_EQ(refused.port, nullptr);
        EXPECT_STRNE(link_open_error_text(c.reason), link_open_error_text(LinkOpenError::none));
    }
    RelayLink first;
    open_link(first, 1, 9, 1);
    EXPECT_EQ(first.port_index, 0);  // port_number 1 means index 0 ...
    open_link(first, 0, 9600, 1);
    EXPECT_EQ(first.port_index, -1);  // ... and 0 means -1, which is refused
    EXPECT_EQ(close_link(first), 1);  // closing without an open port is harmless
}

// An entry COM<N> of the suite is the port whatever it leads to: a link to an unplugged adapter
// fails to open and never falls back to /dev/ttyS<N-1>, where frames would reach another line.
TEST_F(LinkRelayLink, AComEntryThatLeadsNowhereIsTheMissingPortNotAnother) {
    std::filesystem::remove(suite / "COM1");
    std::filesystem::create_symlink(suite / "no-such-adapter", suite / "COM1");
    EXPECT_EQ(open_link(link, 1, 9600, 1), LinkOpenError::missing);
    EXPECT_EQ(link.device, suite / "COM1");
    EXPECT_EQ(link.port, nullptr);
}

// A symbolic link is a device whatever it points at, even a text file that names a device server.
TEST_F(LinkRelayLink, AComEntryThatIsNoTerminalIsNotASerialPort) {
    std::filesystem::remove(suite / "COM1");
    { std::ofstream(suite / "text") << "tcp:127.0.0.1:1\n"; }
    std::filesystem::create_symlink(suite / "text", suite / "COM1");
    EXPECT_EQ(open_link(link, 1, 9600, 1), LinkOpenError::not_serial);
    EXPECT_FALSE(link.tcp);
    EXPECT_EQ(link.port, nullptr);
}

}  // namespace
