// Enter on the relay number dialog to the main menu drawn, on a 9600 bit/s line: the real program
// on a pseudo-terminal of 80 x 25, the relay simulator pacing the line at 9600 bit/s. The time
// from the Enter key to the last byte of the main menu on the terminal, against the wire time of
// every frame the simulator logged in between (10 bits a byte); one character time is 1.04 ms.
// Beside it, the time from the reply's last byte on the line to the main menu's last byte.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/program.h"
#include "bench/simulator.h"
#include "bench/timing.h"

namespace {

using bench_support::now_s;

namespace fs = std::filesystem;

// The program on a pseudo-terminal of its own, in `module`, with `args`.
class Program {
public:
    Program(const std::string& module, const std::vector<std::string>& args) {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            if (chdir(module.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            unsetenv("LINES");
            unsetenv("COLUMNS");
            std::vector<std::string> copy = args;
            std::vector<char*> argv;
            for (auto& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            double start = now_s();
            while (waitpid(pid_, nullptr, WNOHANG) == 0) {
                drain();
                if (now_s() - start > 2) kill(pid_, SIGKILL);
                usleep(1000);
            }
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0 && master_ >= 0; }
    void type(const std::string& keys) {
        if (write(master_, keys.data(), keys.size()) != ssize_t(keys.size())) std::perror("type");
    }
    // Reads until the terminal has been quiet for `quiet` seconds (or `limit` seconds passed);
    // the time of the last byte read (0 when none came).
    double until_quiet(double quiet, double limit = 5) {
        double start = now_s(), last = 0;
        for (;;) {
            double wait = (last > 0 ? last : start) + quiet - now_s();
            if (wait <= 0 || now_s() - start > limit) return last;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, int(wait * 1000) + 1) > 0) {
                if (drain() > 0)
                    last = now_s();
                else if (p.revents & (POLLHUP | POLLERR))
                    return last;
            }
        }
    }

private:
    size_t drain() {
        char buf[8192];
        size_t total = 0;
        ssize_t n;
        while (true) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
            n = read(master_, buf, sizeof buf);
            if (n <= 0) break;
            total += size_t(n);
        }
        return total;
    }
    pid_t pid_ = -1;
    int master_ = -1;
};

// The bytes of the frames the simulator logged after `since` (monotonic seconds), and the time
// the last of them was complete on the line.
size_t line_bytes_since(const fs::path& log, double since, double& last_frame) {
    std::ifstream in(log);
    std::string line;
    size_t bytes = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        double t;
        std::string tag, byte;
        if (!(fields >> t >> tag) || t < since || (tag != "RX" && tag != "TX" && tag != "NOISE")) continue;
        while (fields >> byte) ++bytes;
        last_frame = std::max(last_frame, t);
    }
    return bytes;
}

void BM_RelayNumberToMainMenuAt9600(benchmark::State& state) {
    char tmpl[] = "/tmp/telvara-bench-XXXXXX";
    fs::path suite = mkdtemp(tmpl);
    fs::copy(fs::path(TELVARA_BUILD_DIR) / "suite" / "KVX", suite / "KVX", fs::copy_options::recursive);
    fs::copy(fs::path(TELVARA_BUILD_DIR) / "suite" / "varodine.cfg", suite / "varodine.cfg");
    pid_t sim = bench_support::start_simulator(
        (suite / "COM1").string(),
        {"--relay", "1", "--model", "KVX1201A", "--baud", "9600", "--log", (suite / "sim.log").string()});
    const double character = 10 / 9600.0;
    std::vector<double> excess, after_reply;
    double wire = 0;
    for (auto _ : state) {
        Program program((suite / "KVX").string(), {bench_support::program_binary(), "1234", "4"});
        if (!program.started()) {
            state.SkipWithError("the program did not start");
            break;
        }
        program.until_quiet(0.3);  // the relay number dialog
        program.type("1");
        program.until_quiet(0.2);
        double enter = now_s();
        program.type("\r");
        double drawn = program.until_quiet(0.3);
        double last_frame = 0;
        size_t bytes = line_bytes_since(suite / "sim.log", enter, last_frame);
        if (drawn <= 0 || bytes == 0) {
            state.SkipWithError("no exchange or no main menu");
            break;
        }
        wire = double(bytes) * character;
        excess.push_back(drawn - enter - wire);
        after_reply.push_back(drawn - last_frame);
    }
    bench_support::stop_simulator(sim);
    std::error_code ec;
    fs::remove_all(suite, ec);
    if (excess.empty()) return;
    std::sort(excess.begin(), excess.end());
    std::sort(after_reply.begin(), after_reply.end());
    state.counters["median_after_reply_ms"] = after_reply[after_reply.size() / 2] * 1e3;
    state.counters["wire_ms"] = wire * 1e3;
    state.counters["char_ms"] = character * 1e3;
    state.counters["median_excess_ms"] = excess[excess.size() / 2] * 1e3;
    state.counters["min_excess_ms"] = excess.front() * 1e3;
    state.counters["max_excess_ms"] = excess.back() * 1e3;
}
BENCHMARK(BM_RelayNumberToMainMenuAt9600)->Iterations(15)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
