#include "support/tmux.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string run(const std::string& cmd) {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
    return out;
}

int counter = 0;

}  // namespace

TmuxSession::TmuxSession(const std::string& command, const std::string& cwd, int cols, int rows)
    : socket_("telvara-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++)) {
    // The pane stays after the program ends (so that its last screen and exit status can be read):
    // set by the server's configuration, before the program can end.
    conf_ = "/tmp/" + socket_ + ".conf";
    if (FILE* f = std::fopen(conf_.c_str(), "w")) {
        std::fputs("set-option -g remain-on-exit on\nset-option -g status off\n", f);
        std::fclose(f);
    }
    // A shell runs the program and stays: a pane that dies at once may lose its last output,
    // and the shell's line tells the program's exit status.
    std::string wrapped = command + "; echo \"[exit status $?]\"; exec sleep 3600";
    tmux("-f " + conf_ + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
         quote(cwd) + " " + quote(wrapped));
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    unlink(conf_.c_str());
}

std::string TmuxSession::tmux(const std::string& args) const {
    return run("TERM=xterm-256color tmux -L " + socket_ + " " + args + " 2>/dev/null");
}

std::vector<std::string> TmuxSession::screen() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

bool TmuxSession::wait_for(const std::string& text, double seconds) const {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        for (const auto& row : screen())
            if (row.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) const {
    std::string args;
    for (const auto& k : keys) args += " " + quote(k);
    tmux("send-keys -t 0" + args);
}

std::string TmuxSession::pane_format(const std::string& format) const {
    std::string s = tmux("display-message -p -t 0 " + quote(format));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

bool TmuxSession::wait_dead(double seconds) const { return wait_for("[exit status ", seconds); }

int TmuxSession::exit_status() const {
    for (const auto& row : screen()) {
        size_t at = row.find("[exit status ");
        if (at != std::string::npos) return std::atoi(row.c_str() + at + 13);
    }
    return -1;
}

int TmuxSession::pid() const {
    // The program is the child of the pane's shell.
    std::string shell = pane_format("#{pane_pid}");
    std::string children = run("cat /proc/" + shell + "/task/*/children 2>/dev/null");
    return children.empty() ? -1 : std::atoi(children.c_str());
}

}  // namespace testing_support
