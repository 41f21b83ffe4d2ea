/*
 * Forks a child that drops root's identity if it has it, runs the given function and sends the
 * returned text back through a pipe. The parent reads to the end of the pipe, then collects the
 * exit status, and reports its own failures as text too.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace testing_support {

std::string run_unprivileged(const std::function<std::string()>& piece) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    // Output still buffered would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return "no child";
    }
    if (child == 0) {
        close(fds[0]);
        std::string out;
        // Groups go before the user, because after setresuid the process may no longer change
        // them.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(UNPRIVILEGED_ID, UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0 ||
             setresuid(UNPRIVILEGED_ID, UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0 || geteuid() == 0))
            out = "the child could not give up the administrator's rights";
        else
            out = piece();
        size_t done = 0;
        while (done < out.size()) {
            ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        // Leaves without running the exit handlers and static destructors copied from the test
        // program.
        _exit(0);
    }
    // While the parent held this end open, read() would never report the end.
    close(fds[1]);
    std::string got;
    char buf[4096];
    // Reading comes before waitpid: a child whose text overfills the pipe blocks until it is read.
    for (;;) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended abnormally: " + got;
    return got;
}

void give_to_unprivileged(const std::string& path) {
    if (geteuid() == 0 && lchown(path.c_str(), UNPRIVILEGED_ID, UNPRIVILEGED_ID) != 0) std::perror(path.c_str());
}

}  // namespace testing_support
