#include "os/terminal_key.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace os {
namespace {

KeyWaitWatch watch;

// Gives the terminal its modes back and ends the run when a termination signal arrived.
void act_on_termination(const termios& modes) {
    if (watch.drain) watch.drain();
    int sig = watch.termination ? watch.termination() : 0;
    if (sig == 0 || !watch.end) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    watch.end(sig);
}

}  // namespace

void set_key_wait_watch(const KeyWaitWatch& w) { watch = w; }

void wait_terminal_key() {
    if (!isatty(STDIN_FILENO)) return;
    termios old{};
    if (tcgetattr(STDIN_FILENO, &old) != 0) return;
    termios raw = old;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // A signal that came before the wait ends it before the terminal is touched.
    act_on_termination(old);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {watch.wake_fd, POLLIN, 0}};
        int n = poll(fds, watch.wake_fd >= 0 ? 2 : 1, -1);
        if (n < 0 && errno != EINTR) break;
        if (n < 0 || (fds[1].revents & POLLIN)) {
            act_on_termination(old);
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            // One read takes the key with the rest of its sequence, so none of it is left over
            // for whoever reads the terminal next. Nothing to read: the terminal is gone.
            unsigned char buf[64];
            ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            break;
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &old);
}

}  // namespace os
