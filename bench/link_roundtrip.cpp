// Round trips of a group "D" read: against the relay simulator over a pseudo-terminal, beside the
// raw round trip of the same bytes over a bare pseudo-terminal pair (the limit of this machine);
// the same read with the simulator pacing 9600 bit/s against the wire time of its 74 bytes; and
// the CPU time spent waiting out a silent relay's whole time-out.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/simulator.h"
#include "catalogue/records.h"
#include "link/relay_link.h"
#include "protocol/operations.h"

namespace {

namespace fs = std::filesystem;

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A suite directory whose COM1 is the simulator's pseudo-terminal; the current directory is its
// module directory while the object lives.
class SimulatedRelay {
public:
    explicit SimulatedRelay(const std::vector<std::string>& options) {
        char tmpl[] = "/tmp/telvara-bench-XXXXXX";
        suite_ = mkdtemp(tmpl);
        fs::create_directories(suite_ / "KVX");
        old_dir_ = fs::current_path();
        fs::current_path(suite_ / "KVX");
        std::vector<std::string> args = {"--relay", "1", "--no-drift"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = bench_support::start_simulator((suite_ / "COM1").string(), args);
        ready_ = open_link(link_, 1, 9600, 1) == LinkOpenError::none;
        engine_->port = link_.port.get();
    }
    ~SimulatedRelay() {
        close_link(link_);
        bench_support::stop_simulator(pid_);
        fs::current_path(old_dir_);
        std::error_code ec;
        fs::remove_all(suite_, ec);
    }
    bool ready() const { return ready_; }
    LineEngine& engine() { return *engine_; }

private:
    RelayLink link_;
    std::unique_ptr<LineEngine> engine_ = std::make_unique<LineEngine>();
    fs::path suite_, old_dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

ProtocolRequest read_d() {
    GroupRecord& d = *find_group('D');
    ProtocolRequest r{};
    r.unit = 1;
    r.family = DEVICE_FAMILY;
    r.operation = 'A';
    r.subcode = 'L';
    r.record = &d;
    request_prefix(d, r.data);
    return r;
}

void BM_GroupDReadAgainstSimulator(benchmark::State& state) {
    SimulatedRelay relay({});
    if (!relay.ready()) return state.SkipWithError("simulator or link not available");
    for (auto _ : state) {
        ProtocolRequest r = read_d();
        if (run_request(relay.engine(), r) != 1 || r.result != 0) return state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_GroupDReadAgainstSimulator)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same 14 request bytes and 60 reply bytes over a bare pseudo-terminal pair, answered by a
// thread that does nothing but read and write.
void BM_RawPtyRoundTrip(benchmark::State& state) {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return state.SkipWithError("no pty");
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    std::atomic<bool> stop{false};
    std::thread relay([&] {
        uint8_t buf[64], reply[60] = {};
        size_t got = 0;
        while (!stop) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) continue;
            got += size_t(n);
            if (got >= 14) {
                got -= 14;
                if (write(master, reply, sizeof reply) != sizeof reply) break;
            }
        }
    });
    uint8_t request[14] = {};
    for (auto _ : state) {
        if (write(slave, request, sizeof request) != sizeof request) break;
        size_t got = 0;
        uint8_t buf[64];
        while (got < 60) {
            pollfd p{slave, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) break;
            ssize_t n = read(slave, buf, sizeof buf);
            if (n > 0) got += size_t(n);
        }
    }
    stop = true;
    relay.join();
    close(master);
    close(slave);
}
BENCHMARK(BM_RawPtyRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// With the simulator pacing a 9600 bit/s line; the counter is the excess over the wire time of
// the 14 + 60 bytes (10 bits each).
void BM_GroupDReadAt9600(benchmark::State& state) {
    SimulatedRelay relay({"--baud", "9600"});
    if (!relay.ready()) return state.SkipWithError("simulator or link not available");
    const double wire = 74 * 10 / 9600.0;
    double total = 0;
    for (auto _ : state) {
        double start = seconds(CLOCK_MONOTONIC);
        ProtocolRequest r = read_d();
        if (run_request(relay.engine(), r) != 1 || r.result != 0) return state.SkipWithError("read failed");
        total += seconds(CLOCK_MONOTONIC) - start;
    }
    state.counters["wire_ms"] = wire * 1e3;
    state.counters["excess_ms"] = (total / double(state.iterations()) - wire) * 1e3;
}
BENCHMARK(BM_GroupDReadAt9600)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A relay that never answers: one whole 180-tick wait on the real monotonic clock.
void BM_SilentRelayTimeout(benchmark::State& state) {
    SimulatedRelay relay({"--fault", "silence"});
    if (!relay.ready()) return state.SkipWithError("simulator or link not available");
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        ProtocolRequest r = read_d();
        run_request(relay.engine(), r);
        cpu += seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        wall += seconds(CLOCK_MONOTONIC) - w0;
        if (r.result != RESULT_LINK + LINK_TIMEOUT) return state.SkipWithError("no time-out");
    }
    state.counters["wall_s"] = wall;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["cpu_percent"] = 100 * cpu / wall;
}
BENCHMARK(BM_SilentRelayTimeout)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
