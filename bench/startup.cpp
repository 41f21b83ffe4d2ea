// Start-up as a whole process: the program run in run mode 0 on a pseudo-terminal of 80 x 25
// (exec, libraries, terminal description, configuration, catalogues, window library, model
// database, first screen drawn, the hand-back and exit), against /bin/true run the same way on
// the same pseudo-terminal, the two interleaved. The counters are medians of the wall time from
// fork to the parent seeing the exit.
//
// BM_StartUp80x24Against80x25: the same run on a pseudo-terminal of 80 x 24, which is asked to
// grow and (being no terminal emulator) never does, against 80 x 25, interleaved; the ratio of
// the two medians says what a terminal that ignores the request costs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/program.h"
#include "bench/timing.h"

namespace {

using bench_support::median;
using bench_support::now_s;

namespace fs = std::filesystem;

// A pseudo-terminal that every run gets as its controlling terminal and standard streams; the
// parent reads all it is sent while the run lasts.
class Pty {
public:
    explicit Pty(unsigned short rows = 25) {
        winsize ws{};
        ws.ws_row = rows;
        ws.ws_col = 80;
        ok_ = openpty(&master_, &slave_, nullptr, nullptr, &ws) == 0;
        if (ok_) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~Pty() {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    bool ok() const { return ok_; }

    // Runs `args` in `dir`; the wall seconds from fork to exit, or -1 when it failed or ended
    // with a status other than 0. `bytes` gets what it wrote to the terminal.
    double run(const std::vector<std::string>& args, const std::string& dir, size_t& bytes) {
        std::vector<char*> argv;
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        bytes = 0;
        double start = now_s();
        pid_t pid = fork();
        if (pid == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
            close(master_);
            if (slave_ > 2) close(slave_);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execv(argv[0], argv.data());
            _exit(127);
        }
        if (pid < 0) return -1;
        int exited = int(syscall(SYS_pidfd_open, pid, 0));
        int status = 0;
        for (;;) {
            pollfd p[2] = {{master_, POLLIN, 0}, {exited, POLLIN, 0}};
            poll(p, exited >= 0 ? 2 : 1, exited >= 0 ? 5000 : 1);
            drain(bytes);
            if (waitpid(pid, &status, WNOHANG) == pid) break;
        }
        double end = now_s();
        drain(bytes);
        if (exited >= 0) close(exited);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? end - start : -1;
    }

private:
    void drain(size_t& bytes) {
        char buf[8192];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) bytes += size_t(n);
    }
    int master_ = -1, slave_ = -1;
    bool ok_ = false;
};

// A suite of the build's module directory and configuration, without a launcher: the program
// ends when it hands back.
class Suite {
public:
    Suite() {
        char tmpl[] = "/tmp/telvara-bench-XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::copy(fs::path(TELVARA_BUILD_DIR) / "suite" / "KVX", dir_ / "KVX", fs::copy_options::recursive);
        fs::copy(fs::path(TELVARA_BUILD_DIR) / "suite" / "varodine.cfg", dir_ / "varodine.cfg");
    }
    ~Suite() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string module() const { return (dir_ / "KVX").string(); }

private:
    fs::path dir_;
};

void BM_StartUpAgainstTrue(benchmark::State& state) {
    Suite suite;
    Pty pty;
    if (!pty.ok()) return state.SkipWithError("no pseudo-terminal");
    setenv("TERM", "xterm-256color", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    const std::vector<std::string> program = {bench_support::program_binary(), "1234", "0"};
    const std::vector<std::string> truth = {"/bin/true"};
    std::vector<double> runs, trues, above;
    size_t bytes = 0, screen_bytes = 0;
    for (auto _ : state) {
        double t = pty.run(truth, suite.module(), bytes);
        double p = pty.run(program, suite.module(), screen_bytes);
        if (t < 0 || p < 0) return state.SkipWithError("a run failed");
        trues.push_back(t);
        runs.push_back(p);
        above.push_back(p - t);
    }
    state.counters["true_ms"] = median(trues) * 1e3;
    state.counters["program_ms"] = median(runs) * 1e3;
    state.counters["above_true_ms"] = median(above) * 1e3;
    state.counters["screen_bytes"] = double(screen_bytes);
}
BENCHMARK(BM_StartUpAgainstTrue)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StartUp80x24Against80x25(benchmark::State& state) {
    Suite suite;
    Pty full(25), short_one(24);
    if (!full.ok() || !short_one.ok()) return state.SkipWithError("no pseudo-terminal");
    setenv("TERM", "xterm-256color", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    const std::vector<std::string> program = {bench_support::program_binary(), "1234", "0"};
    std::vector<double> at25, at24;
    size_t bytes = 0;
    for (auto _ : state) {
        double a = full.run(program, suite.module(), bytes);
        double b = short_one.run(program, suite.module(), bytes);
        if (a < 0 || b < 0) return state.SkipWithError("a run failed");
        at25.push_back(a);
        at24.push_back(b);
    }
    state.counters["ms_80x25"] = median(at25) * 1e3;
    state.counters["ms_80x24"] = median(at24) * 1e3;
    state.counters["ratio_24_to_25"] = median(at24) / median(at25);
}
BENCHMARK(BM_StartUp80x24Against80x25)->Iterations(100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
