#include "os/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "os/paths.h"

extern char** environ;

namespace os {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A pipe or a line tells no event when its far end takes bytes already handed over: while they
// are still queued, the count is looked at this often.
constexpr milliseconds QUEUE_TICK{20};
// How long a spooler that is being ended has to go on its own before it is killed.
constexpr milliseconds SPOOLER_GRACE{200};

// A reader that went away gives a failed write, not the end of the program.
class IgnoreBrokenPipe {
public:
    IgnoreBrokenPipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &old_);
    }
    ~IgnoreBrokenPipe() { sigaction(SIGPIPE, &old_, nullptr); }
    IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
    IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

private:
    struct sigaction old_ {};
};

// One job on its way out: the time of its last progress, and the watch for a termination signal.
class Job {
public:
    Job(const PrintWatch& watch, milliseconds limit) : watch_(watch), limit_(limit), last_(Clock::now()) {}

    void progress() { last_ = Clock::now(); }
    bool stalled() const { return Clock::now() - last_ >= limit_; }
    bool stopping() const { return watch_.termination && watch_.termination() != 0; }

    enum class Wait { ready, idle, stop };
    // Waits until `fd` reports one of `events` (or an error or hang-up), a termination signal
    // arrives, the stall limit is reached, or `tick` passes when one is given. An fd of -1 waits
    // for the signal or the time only.
    Wait wait(int fd, short events, milliseconds tick = milliseconds::max()) {
        if (stopping()) return Wait::stop;
        auto left = std::chrono::duration_cast<milliseconds>(limit_ - (Clock::now() - last_));
        auto timeout = std::clamp(std::min(left, tick), milliseconds(0), milliseconds(60000));
        pollfd fds[2] = {{fd, events, 0}, {watch_.wake_fd, POLLIN, 0}};
        int n = poll(fds, 2, int(timeout.count()) + 1);
        if (n < 0 || fds[1].revents) {
            // A signal: the flags say whether it was one that ends the run (a resize is kept for
            // the screen, which looks at its own flag).
            if (watch_.drain) watch_.drain();
            if (stopping()) return Wait::stop;
        }
        return n > 0 && fds[0].revents ? Wait::ready : Wait::idle;
    }

private:
    PrintWatch watch_;
    milliseconds limit_;
    Clock::time_point last_;
};

// The bytes handed to `fd` that its far end has not taken yet: the unread part of a pipe or FIFO,
// the output queue of a line; a file or another device takes them with the write.
size_t queued(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    int n = 0;
    if (S_ISFIFO(st.st_mode)) {
        if (ioctl(fd, FIONREAD, &n) != 0) return 0;
    } else if (isatty(fd)) {
        if (ioctl(fd, TIOCOUTQ, &n) != 0) return 0;
    }
    return n > 0 ? size_t(n) : 0;
}

// Writes all of `bytes` to `fd` without blocking, then waits until its far end has taken them
// (a FIFO's reader, a line's far end). Failed when the other end refused some, went away with
// some unread, or took nothing for the stall limit.
PrintResult send(int fd, std::string_view bytes, Job& job) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    IgnoreBrokenPipe ignore_broken_pipe;
    const char* p = bytes.data();
    size_t left = bytes.size();
    // A device whose poll always says "ready" yet refuses the write is given a tick each time.
    bool told_ready = false;
    while (left > 0) {
        if (job.stopping()) return PrintResult::stopped;
        ssize_t n = write(fd, p, left);
        if (n > 0) {
            p += n;
            left -= size_t(n);
            job.progress();
            told_ready = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) return PrintResult::failed;
        if (job.stalled()) return PrintResult::failed;
        Job::Wait w = told_ready ? job.wait(-1, 0, QUEUE_TICK) : job.wait(fd, POLLOUT);
        if (w == Job::Wait::stop) return PrintResult::stopped;
        told_ready = w == Job::Wait::ready;
    }
    size_t before = queued(fd);
    while (before > 0) {
        if (job.stalled()) return PrintResult::failed;
        Job::Wait w = job.wait(fd, 0, QUEUE_TICK);
        if (w == Job::Wait::stop) return PrintResult::stopped;
        size_t now = queued(fd);
        // An error or hang-up with bytes still queued: the reader or the line went away.
        if (w == Job::Wait::ready && now > 0) return PrintResult::failed;
        if (now < before) job.progress();
        before = now;
    }
    return PrintResult::printed;
}

// Closes a line without waiting for what it still holds: a job given up is not to be finished by
// the close (a serial port waits for its output to drain when closed).
void close_given_up(int fd) {
    if (isatty(fd)) tcflush(fd, TCOFLUSH);
    close(fd);
}

bool executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The spooler of one job, started in a process group of its own so that it can be ended with
// whatever it started.
class SpoolerProcess {
public:
    // Starts `path` with its raw option, its input the read end of a pipe whose write end is
    // input(); running() false when it could not be started.
    explicit SpoolerProcess(const std::string& path) {
        int pipe_fds[2];
        if (pipe2(pipe_fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
        // The spooler's own words ("request id is ...") would land on the program's screen.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its signals as a fresh process has them, whatever the program has blocked or ignores.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string name = path, raw_flag = "-o", raw = "raw";
        char* argv[] = {name.data(), raw_flag.data(), raw.data(), nullptr};
        pid_t pid = -1;
        int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_fds[0]);
        if (spawned != 0) {
            close(pipe_fds[1]);
            return;
        }
        pid_ = group_ = pid;
        input_ = pipe_fds[1];
        // A descriptor that becomes readable at its end; -1 on an old kernel: the end is looked for
        // every tick.
        exit_fd_ = int(syscall(SYS_pidfd_open, pid, 0));
    }
    // Ends it, with what it started, and reaps it, unless it was reaped already.
    ~SpoolerProcess() {
        close_input();
        if (pid_ > 0) end();
        if (exit_fd_ >= 0) close(exit_fd_);
    }
    SpoolerProcess(const SpoolerProcess&) = delete;
    SpoolerProcess& operator=(const SpoolerProcess&) = delete;

    bool running() const { return pid_ > 0; }
    int input() const { return input_; }
    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Waits for its end; printed when it accepted the job (exit status 0), failed when it refused
    // it or did not end within the stall limit.
    PrintResult wait_end(Job& job) {
        for (;;) {
            if (reaped(WNOHANG))
                return WIFEXITED(status_) && WEXITSTATUS(status_) == 0 ? PrintResult::printed : PrintResult::failed;
            if (job.stalled()) return PrintResult::failed;
            Job::Wait w = exit_fd_ >= 0 ? job.wait(exit_fd_, POLLIN) : job.wait(-1, 0, QUEUE_TICK);
            if (w == Job::Wait::stop) return PrintResult::stopped;
        }
    }

private:
    // True once the spooler has ended and been reaped; `options` WNOHANG or 0.
    bool reaped(int options) {
        if (pid_ <= 0) return true;
        pid_t got;
        while ((got = waitpid(pid_, &status_, options)) < 0 && errno == EINTR) {}
        if (got == 0) return false;
        pid_ = -1;  // reaped (or, when waitpid failed, not ours to wait for any more)
        return true;
    }
    void end() {
        kill(-pid_, SIGTERM);
        auto until = Clock::now() + SPOOLER_GRACE;
        while (!reaped(WNOHANG) && Clock::now() < until) {
            pollfd fd{exit_fd_, POLLIN, 0};
            poll(&fd, exit_fd_ >= 0 ? 1 : 0, int(QUEUE_TICK.count()));
        }
        // What it started goes with it, whether or not it ended on its own.
        kill(-group_, SIGKILL);
        if (pid_ > 0) reaped(0);
    }

    pid_t pid_ = -1;
    pid_t group_ = -1;
    int input_ = -1;
    int exit_fd_ = -1;
    int status_ = 0;
};

}  // namespace

SuitePrinter::SuitePrinter(std::string suite_directory, std::string spooler)
    : suite_directory_(std::move(suite_directory)), spooler_(std::move(spooler)) {}

SuitePrinter::~SuitePrinter() { release_held(); }

void SuitePrinter::release_held() {
    if (held_fd_ >= 0) close(held_fd_);
    held_fd_ = -1;
}

std::string SuitePrinter::lpt1_path() const {
    std::string suite = suite_directory_.empty() ? suite_directory() : suite_directory_;
    // The entry may be spelt in any case, as on a DOS disk.
    return resolve_path(suite + "/LPT1");
}

std::string SuitePrinter::spooler_path() const {
    if (spooler_.empty()) return {};
    if (spooler_.find('/') != std::string::npos) return executable_file(spooler_) ? spooler_ : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t at = 0;
    while (at <= dirs.size()) {
        size_t colon = dirs.find(':', at);
        std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!dir.empty()) {
            std::string candidate = dir + "/" + spooler_;
            if (executable_file(candidate)) return candidate;
        }
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    return {};
}

uint8_t SuitePrinter::status() {
    release_held();
    std::string lpt1 = lpt1_path();
    struct stat st {};
    if (lstat(lpt1.c_str(), &st) == 0) {
        // A FIFO nobody reads, or a device that cannot be opened, is a printer that is off line.
        // Never created here: the entry says where the pages go. Kept open for the print.
        held_fd_ = open(lpt1.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        return held_fd_ >= 0 ? PRINTER_READY : PRINTER_NOT_READY;
    }
    return spooler_path().empty() ? PRINTER_NOT_READY : PRINTER_READY;
}

PrintResult SuitePrinter::print(std::string_view bytes, const PrintWatch& watch) {
    int fd = held_fd_;
    held_fd_ = -1;
    std::string lpt1 = lpt1_path();
    struct stat st {};
    if (lstat(lpt1.c_str(), &st) == 0) {
        // Opened here when no status() came first. Without waiting: a FIFO whose reader went
        // away must not hold the program.
        if (fd < 0 && !bytes.empty()) fd = open(lpt1.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (bytes.empty()) {
            if (fd >= 0) close(fd);
            return PrintResult::printed;
        }
        if (fd < 0) return PrintResult::failed;
        Job job(watch, stall_limit_);
        PrintResult result = send(fd, bytes, job);
        if (result != PrintResult::printed) {
            close_given_up(fd);
            return result;
        }
        return close(fd) == 0 ? PrintResult::printed : PrintResult::failed;
    }
    if (fd >= 0) close(fd);
    if (bytes.empty()) return PrintResult::printed;
    std::string spooler = spooler_path();
    if (spooler.empty()) return PrintResult::failed;
    SpoolerProcess process(spooler);
    if (!process.running()) return PrintResult::failed;
    Job job(watch, stall_limit_);
    PrintResult result = send(process.input(), bytes, job);
    if (result != PrintResult::printed) return result;  // the process ends it
    // Everything is read: the end of its input, then its own time to take the job.
    process.close_input();
    job.progress();
    return process.wait_end(job);
}

Date SuitePrinter::today() {
    if (has_fixed_) return fixed_;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Date{local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

namespace {

SuitePrinter suite_printer;
Printer* current = &suite_printer;

}  // namespace

Printer& printer() { return *current; }
void set_printer(Printer* p) { current = p ? p : &suite_printer; }

}  // namespace os
