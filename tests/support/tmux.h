#pragma once
// Programs run in a real terminal: detached tmux sessions on a private server socket. Whatever a
// test's terminal ran is gone when its object goes, pass or fail: the processes in its panes
// (and everything they started), the tmux server, its socket and its files.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

// Ends `pid` and everything it started: asked with SIGTERM first (the deepest processes first, so
// that each parent can reap its children), SIGKILL for what is still there after `grace` seconds.
// Returns once none of them runs any more.
void end_process_tree(pid_t pid, double grace = 2.0);

// One tmux server of a test's own. `tmux` starts every command line (e.g. "tmux -u -f /dev/null").
class TmuxServer {
public:
    explicit TmuxServer(const std::string& tmux = "tmux");
    ~TmuxServer();
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // Runs one tmux command on this server; its standard output.
    std::string run(const std::string& args) const;
    const std::string& socket() const { return socket_; }
    // Ends the panes' processes, then the server; also done by the destructor.
    void end();

private:
    std::string socket_;
    std::string tmux_;
    bool ended_ = false;
};

// A program run in a real terminal, 80 x 25 unless told otherwise. A shell runs the program and
// stays after it, so the screen the program left and its exit status ("[exit status N]") can be
// read.
class TmuxSession {
public:
    TmuxSession(const std::string& command, const std::string& cwd, int cols = 80, int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // The screen's rows as text (UTF-8).
    std::vector<std::string> screen() const;
    // Waits until some row contains `text`; false after `seconds`.
    bool wait_for(const std::string& text, double seconds = 10) const;
    // tmux send-keys with each argument as one key name or text.
    void send_keys(const std::vector<std::string>& keys) const;
    // A tmux format of the pane, e.g. "#{alternate_on}", "#{cursor_flag}".
    std::string pane_format(const std::string& format) const;
    // Waits until the program has ended.
    bool wait_dead(double seconds = 10) const;
    int exit_status() const;  // of the program, once ended; -1 before
    int pid() const;          // of the program while it runs
    // Any tmux command on the session's server.
    std::string tmux(const std::string& args) const { return server_.run(args); }

private:
    std::string conf_;
    TmuxServer server_;
};

// The shell's single-quoted form of `s`.
std::string shell_quote(const std::string& s);

}  // namespace testing_support
