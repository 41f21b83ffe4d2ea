/*
 * Forks a child that becomes the program, then gathers its output and exit status in the parent.
 * start_cli hands over a process id and a descriptor, type_into and finish_cli work on that pair,
 * and finish_cli comes last and once, because it reaps the process and closes the descriptor. A
 * failed start leaves both at -1, which the later calls accept and turn into an empty result with
 * status -1.
 */
#include "support/cli_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "support/paths.h"

namespace testing_support {

CliStart start_cli(const std::string& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env,
                   bool terminal) {
    std::vector<std::string> argv = {binary("telvara-cli")};
    argv.insert(argv.end(), args.begin(), args.end());
    CliStart started;
    started.terminal = terminal;
    int fds[2] = {-1, -1};
    if (terminal) {
        started.pid = forkpty(&started.fd, nullptr, nullptr, nullptr);
    } else {
        if (pipe(fds) != 0) return {};
        started.pid = fork();
        if (started.pid == 0) {
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
        }
        started.fd = fds[0];
    }
    // Both kinds of child go on here. A failure leaves by _exit(127), so the exit handlers and
    // buffers copied from the parent do not run a second time.
    if (started.pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        unsetenv("TELVARA_ACCESS_WORD");
        // putenv keeps the pointer instead of copying, so the strings in env must stay alive until
        // execv.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> cargs;
        for (const std::string& a : argv) cargs.push_back(const_cast<char*>(a.c_str()));
        cargs.push_back(nullptr);
        execv(cargs[0], cargs.data());
        _exit(127);
    }
    // While the parent holds a writing end, read on the pipe never reports the end of the output.
    if (!terminal) close(fds[1]);
    if (started.pid < 0) {
        if (started.fd >= 0) close(started.fd);
        return {};
    }
    return started;
}

void type_into(const CliStart& started, const std::string& input) {
    // Only a terminal's descriptor can be written to; on a pipe it is the reading end and the
    // input is lost.
    if (started.fd < 0 || input.empty()) return;
    ssize_t w = write(started.fd, input.data(), input.size());
    (void)w;
}

CliRun finish_cli(const CliStart& started, double seconds) {
    CliRun r;
    if (started.pid < 0) return r;
    pid_t pid = started.pid;
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buf[4096];
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{started.fd, POLLIN, 0};
        // The 200 ms limit lets the loop look at the deadline even when the program is silent.
        if (poll(&p, 1, 200) <= 0) {
            // A terminal's master may stay open while nothing is written: look whether it ended.
            int st;
            if (started.terminal && waitpid(pid, &st, WNOHANG) == pid) {
                r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                // Marks the process as reaped, so that the wait after the loop is skipped.
                pid = -1;
                break;
            }
            continue;
        }
        ssize_t n = read(started.fd, buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, size_t(n));
    }
    if (pid > 0) {
        // A program killed here ends by signal 9 and reports 128 + 9 = 137.
        if (std::chrono::steady_clock::now() >= end) kill(pid, SIGKILL);
        int st = 0;
        if (waitpid(pid, &st, 0) == pid) r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    close(started.fd);
    if (started.terminal) {
        std::string out;
        for (char c : r.output)
            if (c != '\r') out += c;
        r.output = out;
    }
    return r;
}

CliRun run_cli(const std::string& cwd, const std::vector<std::string>& args, const std::string& input,
               const std::vector<std::string>& env, bool terminal) {
    CliStart started = start_cli(cwd, args, env, terminal);
    type_into(started, input);
    return finish_cli(started);
}

}  // namespace testing_support
