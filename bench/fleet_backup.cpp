// telvara-cli fleet backup as a whole process against N simulated relays, each on a line of its
// own paced at 9600 bit/s (as a real serial line would be), for N = 1, 8, 32 and 64. The lines are
// worked at once (as many as the default cap allows: all of them here), so the wall time of a run
// should stay near that of one line while the relays backed up per second grow with N. The
// counters: the median wall time of a run, its ratio to the one-line run, the relays backed up per
// second, and the CPU time (user and system, of telvara-cli and its line workers, from getrusage
// of the children it left) per relay, and the largest resident set of one of its processes (the
// program or a line's worker).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/simulator.h"
#include "bench/timing.h"

namespace {

using bench_support::median;
using bench_support::now_s;

namespace fs = std::filesystem;

double cpu_of_children() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

// Runs telvara-cli with `args` in `dir`, its output thrown away; true when it ended with 0.
bool run_cli(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> copy = {std::string(TELVARA_BUILD_DIR) + "/telvara-cli"};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(dir.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FleetBackup(benchmark::State& state) {
    const int lines = int(state.range(0));
    char pattern[] = "/tmp/telvara-bench-fleet-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch directory");
        return;
    }
    std::string dir = pattern;
    std::vector<pid_t> sims;
    std::string inventory = "name,port,speed,relay\n";
    for (int i = 0; i < lines; ++i) {
        std::string link = dir + "/line" + std::to_string(i + 1);
        sims.push_back(bench_support::start_simulator(link, {"--baud", "9600", "--no-drift"}));
        inventory += "relay" + std::to_string(i + 1) + "," + link + ",9600,1\n";
    }
    std::ofstream(dir + "/inventory.csv") << inventory;
    const std::vector<std::string> args = {"--language",    "I",      "fleet", "backup", "--inventory",
                                           "inventory.csv", "--into", "backup"};
    // One run first, not timed: the catalogues and the model database into the page cache.
    bool ok = run_cli(args, dir);
    std::vector<double> walls, cpus;
    for (auto _ : state) {
        double cpu = cpu_of_children();
        double start = now_s();
        ok = run_cli(args, dir) && ok;
        double wall = now_s() - start;
        cpus.push_back(cpu_of_children() - cpu);
        walls.push_back(wall);
        state.SetIterationTime(wall);
    }
    for (pid_t pid : sims) bench_support::stop_simulator(pid);
    fs::remove_all(dir);
    if (!ok) {
        state.SkipWithError("a backup did not end with 0");
        return;
    }
    double wall = median(walls);
    state.counters["lines"] = lines;
    state.counters["wall_ms"] = wall * 1e3;
    // The runs go in order of N: the one-line run comes first.
    static double one_line_wall = 0;
    if (lines == 1) one_line_wall = wall;
    if (one_line_wall > 0) state.counters["wall_to_one_line"] = wall / one_line_wall;
    state.counters["relays_per_s"] = lines / wall;
    state.counters["cpu_ms_per_relay"] = median(cpus) * 1e3 / lines;
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    state.counters["max_rss_mb"] = double(ru.ru_maxrss) / 1024;
}

BENCHMARK(FleetBackup)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
