#include "link/tcp_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "os/ticks.h"

namespace serial {
namespace {

long long now_ms() { return os::monotonic_ns() / 1000000; }

TcpFailure failure_of(int error) {
    switch (error) {
    case ECONNREFUSED: return TcpFailure::refused;
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENETDOWN: return TcpFailure::unreachable;
    default: return TcpFailure::failed;
    }
}

// One address: a non-blocking connect, waited for until `deadline`. The socket, or -1 with errno.
int connect_one(const addrinfo& a, long long deadline) {
    int fd = socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return -1;
    int r = connect(fd, a.ai_addr, a.ai_addrlen);
    if (r != 0 && errno != EINPROGRESS) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    while (r != 0) {
        long long left = deadline - now_ms();
        if (left <= 0) {
            close(fd);
            errno = ETIMEDOUT;
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            close(fd);
            errno = e;
            return -1;
        }
        if (n == 0) continue;  // the deadline is looked at again
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error != 0) {
            close(fd);
            errno = error;
            return -1;
        }
        r = 0;
    }
    // Frames are small and the relay waits for each: each goes out as soon as it is written.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

}  // namespace

int connect_tcp(const std::string& host, uint16_t port, TcpFailure& failure, int timeout_ms) {
    failure = TcpFailure::none;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (lookup == EAI_ADDRFAMILY || lookup == EAI_NONAME || lookup == EAI_NODATA) {
        // AI_ADDRCONFIG hides loopback names on a machine with no other interface up: ask again
        // without it before the host counts as unknown.
        hints.ai_flags = AI_NUMERICSERV;
        lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    if (lookup != 0) {
        failure = lookup == EAI_SYSTEM ? failure_of(errno) : TcpFailure::unknown_host;
        if (lookup == EAI_SYSTEM && failure == TcpFailure::failed) failure = TcpFailure::unknown_host;
        errno = lookup == EAI_SYSTEM ? errno : ENOENT;
        return -1;
    }
    long long deadline = now_ms() + timeout_ms;
    int fd = -1, error = EHOSTUNREACH;
    // Each address in turn; the most telling failure is kept (a refusal beats no route).
    TcpFailure worst = TcpFailure::unreachable;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = connect_one(*a, deadline);
        if (fd >= 0) break;
        error = errno;
        TcpFailure f = failure_of(error);
        if (f == TcpFailure::refused || (f == TcpFailure::failed && worst != TcpFailure::refused)) worst = f;
        if (error == ETIMEDOUT) break;  // the time allowed is spent
    }
    freeaddrinfo(found);
    if (fd < 0) {
        failure = error == ETIMEDOUT && worst == TcpFailure::unreachable ? TcpFailure::unreachable : worst;
        errno = error;
    }
    return fd;
}

}  // namespace serial
