#include "os/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os/terminal_key.h"

namespace os {
namespace {

constexpr int TERMINATION_SIGNALS[] = {SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
                                       SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT, SIGXCPU};
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int FAILED_WRITE_SIGNALS[] = {SIGPIPE, SIGXFSZ};

std::atomic<bool> installed{false};
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_termination = 0;
volatile sig_atomic_t pending_resize = 0;
volatile sig_atomic_t pending_continue = 0;
// Set when a byte was written to the wake pipe: the pipe needs emptying only then.
volatile sig_atomic_t woken = 0;
void (*exit_hook)() = nullptr;

// The reset a crash writes. It is filled outside any handler and only read inside one; `armed`
// says whether it is complete and wanted.
char restore_bytes[256];
volatile sig_atomic_t restore_length = 0;
int restore_fd = -1;
struct termios restore_modes;
volatile sig_atomic_t restore_has_modes = 0;
volatile sig_atomic_t armed = 0;

// The terminal's modes when the handlers were installed: set again on every way out by a signal,
// whatever a key wait had made of them.
struct termios original_modes;
volatile sig_atomic_t have_original_modes = 0;

void wake() {
    int saved = errno;
    if (wake_pipe[1] >= 0) {
        woken = 1;
        char c = 0;
        ssize_t n = write(wake_pipe[1], &c, 1);  // a full pipe already wakes the waiter
        (void)n;
    }
    errno = saved;
}

// Async-signal-safe: plain writes and tcsetattr only. `disarm`: the reset is written once (a way
// out); a stop keeps it for the next way out.
void write_restore(bool disarm = true) {
    int saved = errno;
    if (armed) {
        if (disarm) armed = 0;
        const char* p = restore_bytes;
        size_t left = size_t(restore_length);
        while (left > 0) {
            ssize_t n = write(restore_fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            p += n;
            left -= size_t(n);
        }
        if (restore_has_modes) tcsetattr(restore_fd, TCSANOW, &restore_modes);
    }
    if (have_original_modes) {
        // A run in the background would be stopped by its own tcsetattr otherwise.
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        tcsetattr(STDIN_FILENO, TCSANOW, &original_modes);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
    errno = saved;
}

[[noreturn]] void die_by(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // only if the default action did not end the process
}

void on_termination(int sig) {
    if (pending_termination) {
        // The run did not get to the first one (it is not waiting for a key): end it now.
        write_restore();
        die_by(sig);
    }
    pending_termination = sig;
    wake();
}

void on_resize(int) {
    pending_resize = 1;
    wake();
}

void install(int sig, void (*handler)(int));

// Ctrl+Z: the terminal is given back as the user had it, the process stops by the signal's own
// action, and once continued the run is told to take the terminal up again.
void on_stop(int sig) {
    int saved = errno;
    write_restore(false);
    signal(sig, SIG_DFL);
    sigset_t set, old;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, &old);
    raise(sig);  // stopped here until SIGCONT
    sigprocmask(SIG_SETMASK, &old, nullptr);
    install(sig, on_stop);
    pending_continue = 1;
    wake();
    errno = saved;
}

// A stop by SIGSTOP, which nothing catches, is seen when it ends: the shell may have set the
// terminal's modes and drawn on it meanwhile.
void on_continue(int) {
    pending_continue = 1;
    wake();
}

void on_crash(int sig) {
    write_restore();
    die_by(sig);
}

// The write that raised it fails with EPIPE or EFBIG, and its caller reports the failure.
void on_failed_write(int) {}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

void end_key_wait(int sig) { end_by_signal(sig); }

}  // namespace

bool install_signal_handlers() {
    if (installed.exchange(true)) return wake_pipe[0] >= 0;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &original_modes) == 0) have_original_modes = 1;
    if (pipe(wake_pipe) == 0) {
        for (int fd : wake_pipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    } else {
        wake_pipe[0] = wake_pipe[1] = -1;
    }
    for (int sig : TERMINATION_SIGNALS) install(sig, on_termination);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_termination);
    for (int sig : CRASH_SIGNALS) install(sig, on_crash);
    for (int sig : FAILED_WRITE_SIGNALS) install(sig, on_failed_write);
    install(SIGWINCH, on_resize);
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);

    os::KeyWaitWatch watch;
    watch.wake_fd = wake_pipe[0];
    watch.termination = termination_signal;
    watch.drain = drain_wake;
    watch.end = end_key_wait;
    os::set_key_wait_watch(watch);
    return wake_pipe[0] >= 0;
}

int wake_descriptor() { return wake_pipe[0]; }

void drain_wake() {
    if (wake_pipe[0] < 0 || !woken) return;  // no signal since the last drain: nothing to read
    woken = 0;
    char buf[64];
    while (read(wake_pipe[0], buf, sizeof buf) > 0) {}
}

int termination_signal() { return pending_termination; }

bool take_continued() {
    if (!pending_continue) return false;
    pending_continue = 0;
    return true;
}

bool take_resize() {
    if (!pending_resize) return false;
    pending_resize = 0;
    return true;
}

void set_crash_restore(int fd, std::string_view bytes, const termios* modes) {
    armed = 0;
    size_t n = bytes.size() < sizeof restore_bytes ? bytes.size() : sizeof restore_bytes;
    std::memcpy(restore_bytes, bytes.data(), n);
    restore_length = sig_atomic_t(n);
    restore_fd = fd;
    if (modes) restore_modes = *modes;
    restore_has_modes = modes != nullptr;
    armed = 1;
}

void clear_crash_restore() { armed = 0; }

void set_exit_hook(void (*hook)()) { exit_hook = hook; }

void end_by_signal(int sig) {
    clear_crash_restore();
    write_restore();  // the modes the terminal had at the start, whatever a wait made of them
    if (exit_hook) {
        auto hook = exit_hook;
        exit_hook = nullptr;
        hook();
    }
    die_by(sig);
}

}  // namespace os
