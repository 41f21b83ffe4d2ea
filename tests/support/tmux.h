#pragma once
// A program run in a real terminal: a detached tmux session of its own (private server socket),
// 80 x 25 unless told otherwise. A shell runs the program and stays after it, so the screen the
// program left and its exit status ("[exit status N]") can be read.
#include <string>
#include <vector>

namespace testing_support {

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

private:
    std::string tmux(const std::string& args) const;
    std::string socket_;
    std::string conf_;
};

}  // namespace testing_support
