/*
 * Drives tmux through shell command lines and clears up the processes those sessions started. A
 * TmuxSession owns a TmuxServer with its own socket; screen text, formats and keys all pass
 * through TmuxServer::run, which hands the command to popen and returns what it printed. Ending a
 * server looks up its panes' processes, ends each tree by way of /proc, and then ends the server
 * itself. Waiting is done by polling the screen or the process table.
 */
#include "support/tmux.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

namespace testing_support {
namespace {

std::string run_command(const std::string& cmd) {
    // The deleter, pclose, waits for the command to end, so its effects are complete on return.
    // The exit status is dropped, and a command that could not be started gives an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
    return out;
}

struct ProcInfo {
    pid_t parent = 0;
    char state = '?';
};

// Every process of the machine with its parent and state, from /proc.
std::map<pid_t, ProcInfo> processes() {
    std::map<pid_t, ProcInfo> all;
    DIR* d = opendir("/proc");
    if (!d) return all;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        // Skips entries of /proc that are not process numbers, such as "self".
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/stat");
        std::string stat;
        std::getline(f, stat);
        size_t close = stat.rfind(')');  // the command name may hold spaces and parentheses
        // In "42 (my prog) S 7 ..." the state S stands two characters after the last parenthesis
        // and the parent 7 four after. A process that ended since readdir leaves an empty line and
        // is skipped here.
        if (close == std::string::npos || close + 4 > stat.size()) continue;
        ProcInfo info;
        info.state = stat[close + 2];
        info.parent = pid_t(std::atol(stat.c_str() + close + 4));
        all[pid_t(pid)] = info;
    }
    closedir(d);
    return all;
}

// `root` and its descendants that still run (zombies do not), the deepest first.
std::vector<pid_t> living_tree(pid_t root) {
    auto all = processes();
    std::vector<pid_t> order;  // breadth first from the root
    auto it = all.find(root);
    if (it == all.end()) return order;
    order.push_back(root);
    // The vector is also the queue: children are appended while the loop runs, so it goes by
    // index, which stays valid when push_back reallocates.
    for (size_t k = 0; k < order.size(); ++k)
        for (const auto& [pid, info] : all)
            if (info.parent == order[k] && pid != order[k]) order.push_back(pid);
    std::vector<pid_t> living;
    // Read backwards, the breadth-first order puts each process after its descendants.
    for (auto p = order.rbegin(); p != order.rend(); ++p)
        if (all[*p].state != 'Z' && all[*p].state != 'X') living.push_back(*p);
    return living;
}

// Tells apart the servers of one test process; the process id in the names tells apart test
// processes running at once.
int counter = 0;

}  // namespace

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void end_process_tree(pid_t root, double grace) {
    // kill() takes 0 and negative numbers as process groups or every process, and 1 is init, so
    // none of these may get through.
    if (root <= 1) return;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(grace);
    int sig = SIGTERM;
    for (;;) {
        // The tree is read again each round, so children started in the meantime are signalled
        // too. With a grace of 2 seconds, SIGTERM is repeated every 50 ms until then, SIGKILL
        // every 20 ms after that, and the loop gives up at about 7 seconds even if something is
        // left.
        std::vector<pid_t> tree = living_tree(root);
        if (tree.empty()) return;
        if (std::chrono::steady_clock::now() >= until) sig = SIGKILL;
        for (pid_t p : tree) kill(p, sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(sig == SIGKILL ? 20 : 50));
        if (sig == SIGKILL && std::chrono::steady_clock::now() >= until + std::chrono::seconds(5)) return;
    }
}

TmuxServer::TmuxServer(const std::string& tmux)
    : socket_("telvara-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++)), tmux_(tmux) {}

TmuxServer::~TmuxServer() { end(); }

std::string TmuxServer::run(const std::string& args) const {
    // Error output is discarded, so a failed command, or a server that is gone, shows only as an
    // empty result.
    return run_command(tmux_ + " -L " + socket_ + " " + args + " 2>/dev/null");
}

void TmuxServer::end() {
    if (ended_) return;
    // Set first, so that the destructor does nothing after an explicit end().
    ended_ = true;
    // Both the server's and the panes' process ids must be asked for before kill-server, as nobody
    // answers afterwards. An empty answer becomes 0 in atol and is passed over.
    std::string server = run("display-message -p '#{pid}'");
    std::istringstream panes(run("list-panes -a -F '#{pane_pid}'"));
    for (std::string pane; std::getline(panes, pane);)
        if (std::atol(pane.c_str()) > 1) end_process_tree(pid_t(std::atol(pane.c_str())));
    run("kill-server");
    if (std::atol(server.c_str()) > 1) end_process_tree(pid_t(std::atol(server.c_str())), 2.0);
    // The server removes its socket as it ends; one that was killed leaves it.
    std::string dir = "/tmp/tmux-" + std::to_string(getuid());
    if (const char* tmpdir = std::getenv("TMUX_TMPDIR"))
        dir = std::string(tmpdir) + "/tmux-" + std::to_string(getuid());
    unlink((dir + "/" + socket_).c_str());
}

// conf_ is declared before server_, so it reads the counter before the server's constructor raises
// it: with process 4242 and counter 3, the file and the socket both carry 4242-3.
TmuxSession::TmuxSession(const std::string& command, const std::string& cwd, int cols, int rows)
    : conf_("/tmp/telvara-test-" + std::to_string(getpid()) + "-" + std::to_string(counter) + ".conf"),
      server_("TERM=xterm-256color tmux") {
    // The pane stays after the program ends (so that its last screen and exit status can be read):
    // set by the server's configuration, before the program can end.
    if (FILE* f = std::fopen(conf_.c_str(), "w")) {
        std::fputs("set-option -g remain-on-exit on\nset-option -g status off\n", f);
        std::fclose(f);
    }
    // A shell runs the program and stays: a pane that dies at once may lose its last output,
    // and the shell's line tells the program's exit status.
    std::string wrapped = command + "; echo \"[exit status $?]\"; exec sleep 3600";
    // This first command on the new socket starts the server, which is when tmux reads the -f
    // file. The quoting is undone by popen's shell, and the pane's shell then parses the wrapped
    // command itself.
    tmux("-f " + conf_ + " new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
         shell_quote(cwd) + " " + shell_quote(wrapped));
}

TmuxSession::~TmuxSession() {
    server_.end();
    unlink(conf_.c_str());
}

std::vector<std::string> TmuxSession::screen() const {
    std::vector<std::string> rows;
    std::istringstream in(tmux("capture-pane -p"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
}

// The screen is looked at once even when `seconds` is 0. Rows are searched one by one, so a text
// that wraps onto the next row is not found.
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
    for (const auto& k : keys) args += " " + shell_quote(k);
    tmux("send-keys -t 0" + args);
}

std::string TmuxSession::pane_format(const std::string& format) const {
    std::string s = tmux("display-message -p -t 0 " + shell_quote(format));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The pane itself lives on in sleep, so the end is told by the line the shell prints after the
// program.
bool TmuxSession::wait_dead(double seconds) const { return wait_for("[exit status ", seconds); }

int TmuxSession::exit_status() const {
    for (const auto& row : screen()) {
        size_t at = row.find("[exit status ");
        // The lead is 13 characters long; from "[exit status 3]" atoi reads "3]" and stops at the
        // bracket.
        if (at != std::string::npos) return std::atoi(row.c_str() + at + 13);
    }
    return -1;
}

int TmuxSession::pid() const {
    // The program is the child of the pane's shell.
    std::string shell = pane_format("#{pane_pid}");
    // The file lists the child process ids separated by blanks, and atoi takes the first. Once the
    // shell has turned into sleep it has no children, and the result is -1.
    std::string children = run_command("cat /proc/" + shell + "/task/*/children 2>/dev/null");
    return children.empty() ? -1 : std::atoi(children.c_str());
}

}  // namespace testing_support
