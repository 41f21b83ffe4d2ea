// Ports named tcp:HOST:PORT: the names, the suite's COM<N> text file that holds one, the
// connection to a device server on the loopback interface, and each way it can fail.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/port_spec.h"
#include "link/relay_link.h"
#include "link/tcp_port.h"
#include "support/paths.h"

using serial::PortSpec;
using serial::SpecFault;

namespace {

// Each row gives the text to parse and the fault expected. In the good rows the last three columns
// hold what the parse must yield; in the bad rows they are only fillers. A missing host is
// reported ahead of a missing port, so tcp:7000 is bad_host, while tcp:host is bad_port.
TEST(LinkTcp, PortNames) {
    struct {
        const char* text;
        SpecFault fault;
        PortSpec::Kind kind;
        const char* host_or_device;
        uint16_t port;
    } cases[] = {
        {"/dev/ttyUSB0", SpecFault::none, PortSpec::Kind::device, "/dev/ttyUSB0", 0},
        {"  /dev/ttyS0\n", SpecFault::none, PortSpec::Kind::device, "/dev/ttyS0", 0},
        {"tcp:127.0.0.1:7000", SpecFault::none, PortSpec::Kind::tcp, "127.0.0.1", 7000},
        {"tcp:server-3.example.net:65535\r\n", SpecFault::none, PortSpec::Kind::tcp, "server-3.example.net", 65535},
        {"tcp:[::1]:1", SpecFault::none, PortSpec::Kind::tcp, "::1", 1},
        {"tcp:[fe80::1%eth0]:4001", SpecFault::none, PortSpec::Kind::tcp, "fe80::1%eth0", 4001},
        {"tcp:", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp::7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:bad host:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:a..b:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:-x:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:::1:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:[::1:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:[host]:7000", SpecFault::bad_host, PortSpec::Kind::device, "", 0},
        {"tcp:host", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:host:", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:host:0", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:host:65536", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:host:123456", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:host:-1", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:host:70x", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {"tcp:[::1]", SpecFault::bad_port, PortSpec::Kind::device, "", 0},
        {" \n", SpecFault::empty, PortSpec::Kind::device, "", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        PortSpec spec;
        ASSERT_EQ(serial::parse_port_spec(c.text, spec), c.fault);
        // After a fault the test looks no further at spec, so callers may not count on what a
        // failed parse leaves in it.
        if (c.fault != SpecFault::none) continue;
        EXPECT_EQ(spec.kind, c.kind);
        EXPECT_EQ(c.kind == PortSpec::Kind::tcp ? spec.host : spec.device, c.host_or_device);
        EXPECT_EQ(spec.tcp_port, c.port);
        // Written back, the name reads the same.
        PortSpec again;
        // The brackets of an IPv6 host must come back here: parsing tcp:[::1]:1 stores the host as
        // ::1, and writing that plainly would give tcp:::1:1, the unbracketed form that the table
        // expects to be refused as bad_host.
        ASSERT_EQ(serial::parse_port_spec(serial::spec_text(spec), again), SpecFault::none);
        EXPECT_EQ(serial::spec_text(again), serial::spec_text(spec));
    }
}

// Reading a port file is stricter than parsing a name: a device path, which parse_port_spec
// accepts, is not_tcp here, and so is a second line, even when each line alone would be valid.
TEST(LinkTcp, PortFiles) {
    testing_support::TempDir dir;
    struct {
        const char* name;
        std::string bytes;
        SpecFault fault;
    } cases[] = {
        {"one line", "tcp:127.0.0.1:4001\n", SpecFault::none},
        {"blanks and CRLF", "  tcp:127.0.0.1:4001 \r\n\n", SpecFault::none},
        {"no line end", "tcp:127.0.0.1:4001", SpecFault::none},
        {"a device path", "/dev/ttyUSB0\n", SpecFault::not_tcp},
        {"two lines", "tcp:127.0.0.1:4001\ntcp:127.0.0.1:4002\n", SpecFault::not_tcp},
        {"a NUL inside", std::string("tcp:127.0.0.1:4001\0x", 20), SpecFault::not_tcp},
        {"empty", "", SpecFault::empty},
        {"bad host", "tcp:no_such host:4001\n", SpecFault::bad_host},
        {"bad port", "tcp:127.0.0.1:99999\n", SpecFault::bad_port},
        {"too large", "tcp:127.0.0.1:4001" + std::string(serial::PORT_FILE_MAX, ' '), SpecFault::unreadable},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::write_file(dir / "COM1", c.bytes);
        PortSpec spec;
        std::string reason;
        // The "too large" row is 18 characters longer than PORT_FILE_MAX, and all the excess is
        // blanks. Trimmed it would be a valid name, so the row passes only if the size is judged
        // before the content.
        ASSERT_EQ(serial::read_port_file(dir / "COM1", spec, &reason), c.fault) << reason;
        if (c.fault == SpecFault::none) {
            EXPECT_EQ(spec.kind, PortSpec::Kind::tcp);
            EXPECT_EQ(spec.host, "127.0.0.1");
            EXPECT_EQ(spec.tcp_port, 4001);
            EXPECT_TRUE(reason.empty());
        } else {
            EXPECT_FALSE(reason.empty()) << "a fault without its reason";
        }
    }
    PortSpec spec;
    EXPECT_EQ(serial::read_port_file(dir / "none", spec), SpecFault::unreadable);
    // On Linux a directory can be opened for reading and only the read itself fails, so a failed
    // read has to count as unreadable and not as an empty file.
    std::filesystem::create_directory(dir / "dir");
    EXPECT_EQ(serial::read_port_file(dir / "dir", spec), SpecFault::unreadable);
}

// A device server's stand-in: a socket of the loopback interface that takes one connection.
class Listener {
public:
    // A negative backlog skips listen(), which leaves a port that refuses connections while no
    // other program can take its number; zero or more makes a real listener with a queue of about
    // that length.
    explicit Listener(int backlog = 1) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // sin_port is still zero from the initialiser, so the kernel picks a free port and test
        // runs side by side don't collide. getsockname must follow the bind, since the number is
        // not known before it.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        if (backlog >= 0) listen(fd_, backlog);
    }
    ~Listener() {
        if (peer_ >= 0) close(peer_);
        close(fd_);
    }
    uint16_t port() const { return port_; }
    std::string spec() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    // Waits up to two seconds for a connection and returns -1 if none comes. The kernel completes
    // connections into the queue by itself, so a test can open its link first and accept
    // afterwards in the same thread. The descriptor stays the Listener's, which closes it in its
    // destructor; the caller must not close it. Call this once per Listener, as peer_ has room for
    // one.
    int accept_one() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1) return -1;
        peer_ = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_;
    }

private:
    int fd_ = -1, peer_ = -1;
    uint16_t port_ = 0;
};

// Gathers bytes until at least n have come, or until two seconds pass in silence, the stream ends
// or a read fails; then it returns what it has. It can return more than n, because a read takes up
// to 64 bytes, so a comparison with the expected text also catches surplus bytes that came along.
std::string read_some(int fd, size_t n) {
    std::string got;
    while (got.size() < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        char buf[64];
        ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) break;
        got.append(buf, size_t(r));
    }
    return got;
}

class LinkTcpSuite : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests run inside KVX, while the COM1 entry they write lies one level up, in the
        // suite directory.
        std::filesystem::create_directory(suite / "KVX");
        here = std::make_unique<testing_support::ChangeDir>(suite / "KVX");
    }
    // Runs before the members are destroyed, so the link is closed and the directory change
    // dropped while the suite directory still exists. Tests that closed their link themselves also
    // pass through here, so close_link has to accept a link without an open port.
    void TearDown() override {
        close_link(link);
        here.reset();
    }
    testing_support::TempDir suite;
    std::unique_ptr<testing_support::ChangeDir> here;
    RelayLink link;
};

// COM1 a text file naming the server: the port is a connection to it, bytes go both ways, frames
// are not held back to be gathered, and the speed and stop bits (here ones a device would refuse)
// are the server's business.
TEST_F(LinkTcpSuite, AComTextFileIsADeviceServer) {
    Listener server;
    testing_support::write_file(suite / "COM1", server.spec() + "\n");
    ASSERT_EQ(open_link(link, 1, 9, 3), LinkOpenError::none);
    EXPECT_TRUE(link.tcp);
    // The device is the bare name, without the line end that the file holds.
    EXPECT_EQ(link.device, server.spec());
    int peer = server.accept_one();
    ASSERT_GE(peer, 0);
    int nodelay = 0;
    socklen_t length = sizeof nodelay;
    ASSERT_EQ(getsockopt(link.port->fd(), IPPROTO_TCP, TCP_NODELAY, &nodelay, &length), 0);
    EXPECT_NE(nodelay, 0);
    EXPECT_EQ(link_write_text(link, "ATZ"), 1);
    EXPECT_EQ(read_some(peer, 3), "ATZ");
    ASSERT_EQ(write(peer, "OK", 2), 2);
    std::string back;
    // The two bytes may arrive apart, so the loop collects them one at a time, and the limit of
    // 100 rounds turns a lost byte into a failed comparison, not a hang. take_byte gives -1 when
    // it has nothing, hence the int and the sign test before the byte is appended.
    for (int i = 0; i < 100 && back.size() < 2; ++i) {
        if (!link.port->byte_waiting()) link.port->wait_byte_until_tick();
        int c = link.port->take_byte();
        if (c >= 0) back += char(c);
    }
    EXPECT_EQ(back, "OK");
    // The same through a port's name.
    close_link(link);
    RelayLink named;
    // No one accepts this connection: it counts as established once it is in the listener's queue,
    // which is enough for the open to succeed.
    ASSERT_EQ(open_link_spec(named, server.spec(), 9600, 1), LinkOpenError::none);
    EXPECT_TRUE(named.tcp);
    close_link(named);
}

// A server that drops the connection makes the next frame fail quietly (and the reply time out):
// the write raises no SIGPIPE that would end the program.
TEST_F(LinkTcpSuite, AConnectionTheServerDroppedEndsNothing) {
    Listener server;
    ASSERT_EQ(open_link_spec(link, server.spec(), 9600, 1), LinkOpenError::none);
    int peer = server.accept_one();
    ASSERT_GE(peer, 0);
    // The peer's descriptor stays open in the Listener; only the connection is ended, in both
    // directions.
    shutdown(peer, SHUT_RDWR);
    for (int i = 0; i < 4; ++i) {  // the first write may still be taken before the reset
        // The result stays 1 although the bytes reach no one: it does not tell whether the other
        // side received them. Later writes meet a connection already reset, which is where SIGPIPE
        // would strike.
        EXPECT_EQ(link_write_text(link, "ATZ"), 1);
        link.port->wait_byte_until_tick();
    }
    // An ended stream must look like an idle line, giving -1 and not a stray byte.
    EXPECT_EQ(link.port->take_byte(), -1);
}

TEST_F(LinkTcpSuite, EachFailureHasItsReason) {
    Listener closed(-1);  // bound, not listening: the port is held and refuses
    struct {
        const char* name;
        std::string com1;  // COM1's content; empty: the spec is opened by name
        std::string spec;
        // Two faults of the file reader share one reason here: a file that names a device and a
        // blank one both become bad_port_file, whereas a bad host or port keeps its own reason
        // whether it came from a file or by name.
        LinkOpenError error;
    } cases[] = {
        {"refused", closed.spec() + "\n", "", LinkOpenError::tcp_refused},
        {"refused by name", "", closed.spec(), LinkOpenError::tcp_refused},
        {"bad host", "tcp:bad host:4001\n", "", LinkOpenError::bad_host},
        {"bad host by name", "", "tcp::4001", LinkOpenError::bad_host},
        {"bad port", "tcp:127.0.0.1:0\n", "", LinkOpenError::bad_tcp_port},
        {"bad port by name", "", "tcp:127.0.0.1:65536", LinkOpenError::bad_tcp_port},
        {"a file that holds a device", "/dev/ttyS0\n", "", LinkOpenError::bad_port_file},
        {"an empty file", "\n", "", LinkOpenError::bad_port_file},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the entry of the row before, so a row opened by name finds no COM1 at all. On the
        // first pass there is nothing to remove, which is no error.
        std::filesystem::remove(suite / "COM1");
        RelayLink l;
        LinkOpenError e;
        if (!c.com1.empty()) {
            testing_support::write_file(suite / "COM1", c.com1);
            e = open_link(l, 1, 9600, 1);
        } else {
            e = open_link_spec(l, c.spec, 9600, 1);
        }
        EXPECT_EQ(e, c.error) << link_open_error_text(e);
        EXPECT_EQ(l.port, nullptr);
    }
    // Every reason reads differently, and none is a device's.
    std::vector<std::string> texts;
    for (LinkOpenError e : {LinkOpenError::bad_port_file, LinkOpenError::bad_host, LinkOpenError::bad_tcp_port,
                            LinkOpenError::tcp_refused, LinkOpenError::tcp_unreachable, LinkOpenError::tcp_failed}) {
        std::string t = link_open_error_text(e);
        // Each text is compared with those gathered before it, so the six reasons are checked in
        // all 15 pairs.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), t), 0) << t;
        EXPECT_NE(t, link_open_error_text(LinkOpenError::failed));
        texts.push_back(t);
    }
}

// A server whose queue of connections is full drops the call unanswered: the connection gives up
// when the time allowed is over, as for a host that is not there.
TEST(LinkTcp, AServerThatNeverAnswersIsUnreachable) {
    Listener server(0);
    std::vector<int> waiting;
    serial::TcpFailure failure = serial::TcpFailure::none;
    int fd = -1;
    // How many connections fit in the queue is up to the kernel, so the loop keeps connecting
    // until one goes unanswered. With a backlog of 0 Linux still queues one, so the first call
    // normally succeeds and a later one runs out of time; eight tries bound the test.
    for (int i = 0; i < 8 && failure != serial::TcpFailure::unreachable; ++i) {
        fd = serial::connect_tcp("127.0.0.1", server.port(), failure, 300);
        if (fd >= 0) waiting.push_back(fd);
    }
    EXPECT_EQ(failure, serial::TcpFailure::unreachable);
    for (int w : waiting) close(w);
}

TEST(LinkTcp, LocalhostIsLookedUp) {
    Listener server;
    serial::TcpFailure failure = serial::TcpFailure::none;
    int fd = serial::connect_tcp("localhost", server.port(), failure);
    ASSERT_GE(fd, 0) << int(failure);
    // Shows that the connection reached this very listener, and not merely that some connect
    // succeeded.
    EXPECT_GE(server.accept_one(), 0);
    close(fd);
}

}  // namespace
