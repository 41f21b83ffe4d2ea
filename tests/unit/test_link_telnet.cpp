// The telnet side of a COM-PORT device server over a socket pair: the line's bytes escaped both
// ways (IAC doubled, a CR followed by NUL until binary data is agreed), the server's options
// answered once each, and the negotiation's outcomes: settings confirmed, refused, other settings,
// silence, and a server that ends the connection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/descriptor_port.h"
#include "link/telnet.h"
#include "os/ticks.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace serial::telnet;

struct SocketPair {
    SocketPair() {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        for (int fd : ends) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~SocketPair() {
        for (int fd : ends)
            if (fd >= 0) close(fd);
    }
    Bytes read_peer() {
        Bytes out;
        uint8_t buf[256];
        ssize_t n;
        while ((n = read(ends[1], buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
        return out;
    }
    void write_peer(const Bytes& b) { ASSERT_EQ(write(ends[1], b.data(), b.size()), ssize_t(b.size())); }
    int ends[2] = {-1, -1};
};

Bytes answer(uint8_t command, std::initializer_list<uint8_t> values) {
    Bytes out = {IAC, SB, COM_PORT, uint8_t(SERVER_OFFSET + command)};
    out.insert(out.end(), values);
    out.insert(out.end(), {IAC, SE});
    return out;
}

TEST(Telnet, TheLinesBytesAreEscapedBothWaysAndOptionsAnsweredOnce) {
    os::ManualClock clock;
    os::set_clock(&clock);
    SocketPair pair;
    serial::DescriptorPort port(pair.ends[0]);
    auto stream = std::make_unique<serial::TelnetStream>();
    port.use_telnet(std::move(stream));
    // To the server: a frame that holds 0xFF and a CR (binary not agreed: CR NUL).
    for (uint8_t b : Bytes{0x01, 0xFF, 0x0D, 0x02}) port.put_byte(b);
    port.flush();
    EXPECT_EQ(pair.read_peer(), (Bytes{0x01, 0xFF, 0xFF, 0x0D, 0x00, 0x02}));
    // From the server: an escaped 0xFF, an echo offered twice, a subnegotiation of another option.
    pair.write_peer({0x01, IAC, IAC, 0x03, IAC, WILL, 1, IAC, WILL, 1, IAC, SB, 24, 1, IAC, SE, 0x04});
    Bytes got;
    for (int i = 0; i < 8 && got.size() < 4; ++i) {
        for (int c = port.take_byte(); c >= 0; c = port.take_byte()) got.push_back(uint8_t(c));
        if (got.size() < 4) port.wait_byte_until_tick();
    }
    EXPECT_EQ(got, (Bytes{0x01, 0xFF, 0x03, 0x04}));
    EXPECT_EQ(pair.read_peer(), (Bytes{IAC, DONT, 1})) << "one refusal of the echo";
    EXPECT_EQ(port.fault(), serial::LineFault::none);
    os::set_clock(nullptr);
}

TEST(Telnet, ANegotiationEndsWithWhatTheServerAnswered) {
    struct Case {
        const char* name;
        Bytes server;  // what the server answers once it has read the request
        bool close_after;
        serial::ComPortFailure outcome;
    } cases[] = {
        {"confirmed",
         [] {
             Bytes b = {IAC, DO, COM_PORT, IAC, DO, BINARY, IAC, WILL, BINARY};
             for (const Bytes& a : {answer(SET_BAUDRATE, {0, 0, 0x4B, 0}), answer(SET_DATASIZE, {8}),
                                    answer(SET_PARITY, {PARITY_NONE}), answer(SET_STOPSIZE, {2})})
                 b.insert(b.end(), a.begin(), a.end());
             return b;
         }(),
         false, serial::ComPortFailure::none},
        {"refused", {IAC, DONT, COM_PORT}, false, serial::ComPortFailure::refused},
        {"other speed",
         [] {
             Bytes b = {IAC, DO, COM_PORT};
             for (const Bytes& a : {answer(SET_BAUDRATE, {0, 0, 0x25, 0x80}), answer(SET_DATASIZE, {8}),
                                    answer(SET_PARITY, {PARITY_NONE}), answer(SET_STOPSIZE, {2})})
                 b.insert(b.end(), a.begin(), a.end());
             return b;
         }(),
         false, serial::ComPortFailure::settings},
        {"silent", {IAC, DO, COM_PORT}, false, serial::ComPortFailure::silent},
        {"closed", {}, true, serial::ComPortFailure::closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        std::thread server([&] {
            for (int i = 0; i < 200 && pair.read_peer().empty(); ++i) usleep(1000);
            if (!c.server.empty()) pair.write_peer(c.server);
            if (c.close_after) {
                close(pair.ends[1]);
                pair.ends[1] = -1;
            }
        });
        serial::TelnetStream stream;
        std::string detail;
        EXPECT_EQ(serial::negotiate_com_port(pair.ends[0], stream, 19200, 2, 300, &detail), c.outcome);
        server.join();
        if (c.outcome == serial::ComPortFailure::settings) {
            EXPECT_EQ(detail.rfind("9600 bit/s", 0), 0u) << detail;
        }
        if (c.outcome == serial::ComPortFailure::none) {
            EXPECT_TRUE(stream.binary_to_server);
            EXPECT_TRUE(stream.binary_from_server);
        }
    }
}

TEST(Telnet, ARawLineThatOpensWithNegotiationIsNamed) {
    os::ManualClock clock;
    os::set_clock(&clock);
    for (bool telnet : {true, false}) {
        SCOPED_TRACE(telnet ? "telnet" : "a relay's frame");
        SocketPair pair;
        serial::DescriptorPort port(pair.ends[0]);
        port.watch_for_telnet();
        pair.write_peer(telnet ? Bytes{IAC, WILL, 3} : Bytes{0x01, 0x0E, 0xFF});
        port.discard();  // what a request throws away first still tells
        EXPECT_EQ(port.fault(), telnet ? serial::LineFault::telnet : serial::LineFault::none);
    }
    os::set_clock(nullptr);
}

}  // namespace
