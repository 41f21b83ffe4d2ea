#include "os/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "os/paths.h"

extern char** environ;

namespace os {
namespace {

// Writes all of `bytes` to `fd`; false when the other end refused some. A reader that went
// away gives a failed write, not the end of the program.
bool write_all(int fd, std::string_view bytes) {
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= size_t(n);
    }
    sigaction(SIGPIPE, &old, nullptr);
    return ok;
}

bool executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

SuitePrinter::SuitePrinter(std::string suite_directory, std::string spooler)
    : suite_directory_(std::move(suite_directory)), spooler_(std::move(spooler)) {}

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
    std::string lpt1 = lpt1_path();
    struct stat st {};
    if (lstat(lpt1.c_str(), &st) == 0) {
        // A FIFO nobody reads, or a device that cannot be opened, is a printer that is off line.
        int fd = open(lpt1.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return PRINTER_NOT_READY;
        close(fd);
        return PRINTER_READY;
    }
    return spooler_path().empty() ? PRINTER_NOT_READY : PRINTER_READY;
}

bool SuitePrinter::print(std::string_view bytes) {
    std::string lpt1 = lpt1_path();
    struct stat st {};
    if (lstat(lpt1.c_str(), &st) == 0) {
        // Never created here: the entry says where the pages go. Opened without waiting (a FIFO
        // whose reader went away since the status was asked must not hold the program), then
        // written as an ordinary stream.
        int fd = open(lpt1.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        bool ok = write_all(fd, bytes);
        if (close(fd) != 0) ok = false;
        return ok;
    }
    std::string spooler = spooler_path();
    if (spooler.empty()) return false;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
    // The spooler's own words ("request id is ...") would land on the program's screen.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    std::string name = spooler, raw_flag = "-o", raw = "raw";
    argv.push_back(name.data());
    argv.push_back(raw_flag.data());
    argv.push_back(raw.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, spooler.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[0]);
    if (spawned != 0) {
        close(pipe_fds[1]);
        return false;
    }
    bool ok = write_all(pipe_fds[1], bytes);
    close(pipe_fds[1]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    return ok && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0;
}

Date SuitePrinter::today() {
    if (has_fixed_) return fixed_;
    std::time_t now = std::time(nullptr);
    std::tm local {};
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
