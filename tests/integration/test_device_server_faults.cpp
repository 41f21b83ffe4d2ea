// Device servers that fail, and one that speaks telnet's COM-PORT option, against telvara-cli: a
// connection that ends at once, after half a reply, by a reset, or by the server being killed
// during a read or a monitor, and a raw line that speaks telnet, each named at once with its own
// exit status; through ser2net's rfc2217 accepter on the loopback interface, the relay identified,
// read, written and verified and watched, with the speed asked set on the server's port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/cli_fixture.h"
#include "support/cli_run.h"
#include "support/paths.h"
#include "support/ser2net.h"
#include "support/sim_process.h"
#include "support/suite.h"
#include "support/text_checks.h"

using namespace testing_support;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Well under the 10 s a silent relay is waited for: what a fault named at once must beat.
constexpr double AT_ONCE_S = 3.0;

constexpr const char* CLOSED = "The device server closed the connection";
constexpr int EXIT_SERVER_CLOSED = 7;

// A device server that misbehaves on purpose, on a free port of 127.0.0.1: each connection it
// accepts gets `act` (on a thread of its own), and it goes with the object.
class Listener {
public:
    using Act = void (*)(int connection);
    explicit Listener(Act act) : act_(act) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c < 0) continue;
                act_(c);
            }
        });
    }
    ~Listener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    std::string spec() const { return "tcp:127.0.0.1:" + std::to_string(port_); }
    uint16_t port() const { return port_; }

private:
    Act act_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits (up to 2 s) until the program's request has come, and reads it.
void read_request(int c) {
    pollfd p{c, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return;
    char buf[512];
    (void)!read(c, buf, sizeof buf);
}

void close_at_once(int c) { close(c); }

void close_after_half_a_reply(int c) {
    read_request(c);
    const unsigned char half[] = {0x01, 0x0E, 0x01, 0x03, 0x01};  // a reply's start, then nothing
    (void)!write(c, half, sizeof half);
    close(c);
}

void reset_after_the_request(int c) {
    read_request(c);
    linger l{1, 0};  // closed with a reset, not an end of stream
    setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(c);
}

void speak_telnet(int c) {
    const unsigned char negotiation[] = {0xFF, 0xFB, 0x01, 0xFF, 0xFB, 0x03, 0xFF, 0xFD, 0x2C};
    (void)!write(c, negotiation, sizeof negotiation);
    read_request(c);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(c);
}

// telvara-cli on a suite of its own, with its output in a pipe.
struct DeviceServerFaults : CliFixture {
    void SetUp() override { suite.write_config(TempSuite::default_config()); }
    CliRun cli(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
        return CliFixture::cli(std::move(args), "", env, true);
    }
};

TEST_F(DeviceServerFaults, EachFaultIsNamedAtOnceWithItsStatus) {
    struct Case {
        const char* name;
        Listener::Act act;
        const char* message;
        int status;
    } cases[] = {
        {"closed at once after the accept", close_at_once, CLOSED, EXIT_SERVER_CLOSED},
        {"closed after half a reply", close_after_half_a_reply, CLOSED, EXIT_SERVER_CLOSED},
        {"reset after the request", reset_after_the_request, CLOSED, EXIT_SERVER_CLOSED},
        {"telnet negotiation on a raw line", speak_telnet, "Device server speaks telnet: use rfc2217:HOST:PORT", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Listener server(c.act);
        ASSERT_NE(server.port(), 0);
        auto started = std::chrono::steady_clock::now();
        CliRun r = cli({"identify", "--port", server.spec()});
        double took = seconds_since(started);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_TRUE(contains(r.output, c.message)) << r.output;
        EXPECT_FALSE(contains(r.output, "time-out")) << r.output;
        EXPECT_LT(took, AT_ONCE_S);
    }
}

// ser2net killed while telvara-cli reads through it (a slow line, so that the read is under way)
// and while it watches the measurements: the end of the connection ends each at once.
TEST_F(DeviceServerFaults, AServerKilledDuringAReadOrAMonitorIsNamedAtOnce) {
    if (!Ser2net::installed()) GTEST_SKIP() << "ser2net is not installed (scripts/setup installs it)";
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"a read", {"read", "--out", "REL1.AJS"}},
        {"a monitor", {"monitor", "--interval", "0", "--format", "json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A simulator of its own: the last one may still be sending the reply the kill cut.
        sim.reset();
        start({"--no-drift", "--baud", "1200"});
        auto server = std::make_unique<Ser2net>(suite.suite() + "/COM1", 1200);
        ASSERT_TRUE(server->running()) << server->output();
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", server->spec()});
        CliStart started = start_cli(work.path(), common(args));
        ASSERT_GT(started.pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        auto killed = std::chrono::steady_clock::now();
        server.reset();  // ended by a signal, its connection with it
        CliRun r = finish_cli(started, 20);
        EXPECT_EQ(r.status, EXIT_SERVER_CLOSED) << r.output;
        EXPECT_TRUE(contains(r.output, CLOSED)) << r.output;
        EXPECT_LT(seconds_since(killed), AT_ONCE_S);
    }
}

TEST_F(DeviceServerFaults, ThroughAComPortServerTheRelayIsReadWrittenAndWatchedAtTheSpeedAsked) {
    if (!Ser2net::installed()) GTEST_SKIP() << "ser2net is not installed (scripts/setup installs it)";
    start();
    // The server's port is the simulator's pseudo-terminal: held open here, it keeps the line
    // settings the server gives it for the test to see.
    int device = open((suite.suite() + "/COM1").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(device, 0);
    Ser2net server(suite.suite() + "/COM1", 9600, true);
    ASSERT_TRUE(server.running()) << server.output();
    ASSERT_EQ(server.spec().rfind("rfc2217:", 0), 0u);
    const std::vector<std::string> line = {"--port", server.spec(), "--speed", "19200", "--stop-bits", "2"};
    auto with_line = [&](std::vector<std::string> args) {
        args.insert(args.end(), line.begin(), line.end());
        return args;
    };
    CliRun id = cli(with_line({"identify"}));
    EXPECT_EQ(id.status, 0) << id.output;
    EXPECT_TRUE(contains(id.output, "Model: KVX1201A")) << id.output;

    CliRun read = cli(with_line({"read", "--out", "SERVER.AJS"}));
    ASSERT_EQ(read.status, 0) << read.output;
    CliRun local = cli({"read", "--out", "LOCAL.AJS"});
    ASSERT_EQ(local.status, 0) << local.output;
    EXPECT_EQ(read_file(work / "SERVER.AJS"), read_file(work / "LOCAL.AJS"));

    CliRun show = cli({"show", "LOCAL.AJS", "--format", "json", "--out", "values.json"});
    ASSERT_EQ(show.status, 0) << show.output;
    nlohmann::json doc = nlohmann::json::parse(read_file(work / "values.json"));
    // The phase pickup 15.00 -> 25.50, written through the server and read back.
    doc["groups"]["P"][0]["value"] = 25.5;
    write_file(work / "changed.json", doc.dump());
    CliRun import = cli({"import", "changed.json", "--out", "CHANGED.AJS"});
    ASSERT_EQ(import.status, 0) << import.output;
    CliRun w = cli(with_line({"write", "--in", "CHANGED.AJS", "--yes", "--no-backup"}), {"TELVARA_ACCESS_WORD=1234"});
    EXPECT_EQ(w.status, 0) << w.output;
    EXPECT_TRUE(contains(w.output, "Written and verified: 17 values")) << w.output;

    // The monitor, and while it runs (the server gives its port its settings back once the
    // connection ends) the port's settings: those asked.
    CliStart watching =
        start_cli(work.path(), common(with_line({"monitor", "--interval", "20", "--count", "40", "--format", "json"})));
    ASSERT_GT(watching.pid, 0);
    std::string first;
    for (int i = 0; i < 500 && first.find('{') == std::string::npos; ++i) {
        pollfd p{watching.fd, POLLIN, 0};
        char buf[512];
        if (poll(&p, 1, 10) > 0) {
            ssize_t n = ::read(watching.fd, buf, sizeof buf);
            if (n > 0) first.append(buf, size_t(n));
        }
    }
    termios modes{};
    ASSERT_EQ(tcgetattr(device, &modes), 0);
    EXPECT_EQ(cfgetospeed(&modes), speed_t(B19200));
    EXPECT_EQ(modes.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(modes.c_cflag & PARENB, tcflag_t(0));
    EXPECT_NE(modes.c_cflag & CSTOPB, tcflag_t(0));
    CliRun watch = finish_cli(watching, 30);
    EXPECT_EQ(watch.status, 0) << watch.output;
    std::string all = first + watch.output;
    size_t turns = 0;
    for (size_t p = all.find('{'); p != std::string::npos; p = all.find("\n{", p + 1)) ++turns;
    EXPECT_EQ(turns, 40u) << all;
    close(device);
}

}  // namespace
