#include "support/ser2net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

constexpr const char* SER2NET = "/usr/sbin/ser2net";

// A port of 127.0.0.1 that nothing listens on now (the system's pick of a free one).
uint16_t free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// Whether something listens on 127.0.0.1:`port`, from the kernel's table of sockets: no
// connection is made, so ser2net opens nothing before the test connects.
bool listening(uint16_t port) {
    std::ifstream in("/proc/net/tcp");
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", unsigned(port));
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        if (fields >> slot >> address >> remote >> state && address == local && state == "0A") return true;
    }
    return false;
}

}  // namespace

bool Ser2net::installed() { return access(SER2NET, X_OK) == 0; }

Ser2net::Ser2net(const std::string& device, unsigned speed, bool rfc2217) : rfc2217_(rfc2217) {
    if (!installed()) return;
    // A port picked free can be taken by someone else before ser2net binds it: try a few.
    for (int attempt = 0; attempt < 3 && !running(); ++attempt) {
        uint16_t port = free_loopback_port();
        if (port == 0) continue;
        std::string config = dir_ / "ser2net.yaml";
        write_file(config,
                   "%YAML 1.1\n---\n"
                   "connection: &relay\n"
                   "  accepter: " +
                       std::string(rfc2217 ? "telnet(rfc2217),tcp" : "tcp") + ",127.0.0.1," + std::to_string(port) +
                       "\n"
                       "  connector: serialdev," +
                       device + "," + std::to_string(speed) +
                       "n81,local\n"
                       "  options:\n"
                       "    kickolduser: true\n");
        // In the foreground (-d logs to standard output), without UUCP locks (-u): the device is
        // a pseudo-terminal of the test, not a line of the system.
        std::vector<std::string> argv = {SER2NET, "-d", "-u", "-c", config};
        std::vector<char*> cargv;
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::string log = dir_ / "ser2net.log";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        if (posix_spawn(&pid, SER2NET, &actions, nullptr, cargv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid <= 0) return;
        pid_ = pid;
        for (int i = 0; i < 250; ++i) {
            if (listening(port)) {
                port_ = port;
                break;
            }
            int status;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up (the port was taken)
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!running() && pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }
}

Ser2net::~Ser2net() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    for (int i = 0; i < 250; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
}

std::string Ser2net::spec() const {
    return std::string(rfc2217_ ? "rfc2217" : "tcp") + ":127.0.0.1:" + std::to_string(port_);
}

std::string Ser2net::output() const {
    std::ifstream in(dir_ / "ser2net.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testing_support
