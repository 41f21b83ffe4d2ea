// Round trips of a group "D" read: against the relay simulator over a pseudo-terminal, and against
// the limit of this machine (a responder process that answers the real request bytes with the real
// reply bytes at once, and a minimal raw client), interleaved;
// the same read with and without the frame trace;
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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/simulator.h"
#include "bench/timing.h"
#include "catalogue/records.h"
#include "link/port.h"
#include "link/relay_link.h"
#include "protocol/frame_trace.h"
#include "protocol/operations.h"

namespace {

using bench_support::median;
using bench_support::seconds;

namespace fs = std::filesystem;

// A link opened as the program opens its port 1, to the device at `device` (a suite directory
// whose COM1 names it, while the link opens).
class LinkTo {
public:
    explicit LinkTo(const std::string& device) {
        char tmpl[] = "/tmp/telvara-bench-XXXXXX";
        suite_ = mkdtemp(tmpl);
        fs::create_directories(suite_ / "KVX");
        fs::create_symlink(device, suite_ / "COM1");
        fs::path old = fs::current_path();
        fs::current_path(suite_ / "KVX");
        ready_ = open_link(link_, 1, 9600, 1) == LinkOpenError::none;
        fs::current_path(old);
        engine_->port = link_.port.get();
    }
    ~LinkTo() {
        close_link(link_);
        std::error_code ec;
        fs::remove_all(suite_, ec);
    }
    bool ready() const { return ready_; }
    LineEngine& engine() { return *engine_; }

private:
    RelayLink link_;
    std::unique_ptr<LineEngine> engine_ = std::make_unique<LineEngine>();
    fs::path suite_;
    bool ready_ = false;
};

// The simulator on a pseudo-terminal of its own, and a link to it as the program opens its port.
class SimulatedRelay {
public:
    explicit SimulatedRelay(const std::vector<std::string>& options) : pty_dir_(make_dir()) {
        std::vector<std::string> args = {"--relay", "1", "--no-drift"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = bench_support::start_simulator((pty_dir_ / "line").string(), args);
        link_ = std::make_unique<LinkTo>((pty_dir_ / "line").string());
    }
    ~SimulatedRelay() {
        link_.reset();
        bench_support::stop_simulator(pid_);
        std::error_code ec;
        fs::remove_all(pty_dir_, ec);
    }
    bool ready() const { return link_->ready(); }
    LineEngine& engine() { return link_->engine(); }

private:
    static fs::path make_dir() {
        char tmpl[] = "/tmp/telvara-bench-XXXXXX";
        return mkdtemp(tmpl);
    }
    fs::path pty_dir_;
    pid_t pid_ = -1;
    std::unique_ptr<LinkTo> link_;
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

// One "D" read on the engine's line: true when the relay gave the group.
bool d_read(LineEngine& engine) {
    ProtocolRequest r = read_d();
    return run_request(engine, r) == 1 && r.result == 0;
}

void BM_GroupDReadAgainstSimulator(benchmark::State& state) {
    SimulatedRelay relay({});
    if (!relay.ready()) return state.SkipWithError("simulator or link not available");
    for (auto _ : state)
        if (!d_read(relay.engine())) return state.SkipWithError("read failed");
}
BENCHMARK(BM_GroupDReadAgainstSimulator)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Forwards to a port and keeps every byte sent and taken.
class RecordingPort : public serial::Port {
public:
    explicit RecordingPort(serial::Port& inner) : inner_(inner) {}
    std::vector<uint8_t> sent, received;
    void discard() override { inner_.discard(); }
    void put_byte(uint8_t b) override {
        sent.push_back(b);
        inner_.put_byte(b);
    }
    void flush() override { inner_.flush(); }
    bool byte_waiting() override { return inner_.byte_waiting(); }
    int take_byte() override {
        int b = inner_.take_byte();
        if (b >= 0) received.push_back(uint8_t(b));
        return b;
    }
    bool wait_byte_until_tick() override { return inner_.wait_byte_until_tick(); }
    void wait_ticks(unsigned n) override { inner_.wait_ticks(n); }

private:
    serial::Port& inner_;
};

// The real bytes of a "D" read: what the engine sends and what the simulator answers.
bool record_d_read(LineEngine& engine, std::vector<uint8_t>& request, std::vector<uint8_t>& reply) {
    serial::Port* port = engine.port;
    RecordingPort recorder(*port);
    engine.port = &recorder;
    bool ok = d_read(engine);
    engine.port = port;
    request = recorder.sent;
    reply = recorder.received;
    return ok && !request.empty() && !reply.empty();
}

// A relay that is nothing but the physical limit: a process of its own on a pseudo-terminal that
// answers every `request` (the real bytes) with `reply` (the real bytes) at once, in one write.
class RawResponder {
public:
    RawResponder(const std::vector<uint8_t>& request, const std::vector<uint8_t>& reply) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        path_ = ptsname(master_);
        pid_ = fork();
        if (pid_ == 0) {
            close(slave_);
            std::vector<uint8_t> got;
            uint8_t buf[256];
            for (;;) {
                ssize_t n = read(master_, buf, sizeof buf);
                if (n <= 0) _exit(0);
                got.insert(got.end(), buf, buf + n);
                while (got.size() >= request.size()) {
                    got.erase(got.begin(), got.begin() + long(request.size()));
                    if (write(master_, reply.data(), reply.size()) != ssize_t(reply.size())) _exit(1);
                }
            }
        }
    }
    ~RawResponder() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
        for (int fd : {master_, slave_})
            if (fd >= 0) close(fd);
    }
    bool ready() const { return pid_ > 0; }
    // The pseudo-terminal's device, for the engine's link and the raw client.
    const std::string& path() const { return path_; }

private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    std::string path_;
};

// The same round trip by the least a client can do: the request written in one write, the reply
// read with blocking reads until it is whole.
class RawClient {
public:
    explicit RawClient(const std::string& device) {
        fd_ = open(device.c_str(), O_RDWR | O_NOCTTY);
        if (fd_ < 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~RawClient() {
        if (fd_ >= 0) close(fd_);
    }
    bool ready() const { return fd_ >= 0; }
    bool round_trip(const std::vector<uint8_t>& request, size_t reply_size) {
        if (write(fd_, request.data(), request.size()) != ssize_t(request.size())) return false;
        uint8_t buf[256];
        for (size_t got = 0; got < reply_size;) {
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            got += size_t(n);
        }
        return true;
    }

private:
    int fd_ = -1;
};

// The simulator's "D" read recorded byte for byte, a raw responder that answers it with the
// recorded reply, and an engine linked to that responder; `fault` says which step failed.
struct RecordedRead {
    SimulatedRelay relay{{}};
    std::vector<uint8_t> request, reply;
    std::unique_ptr<RawResponder> responder;
    std::unique_ptr<LinkTo> link;
    const char* fault = nullptr;

    RecordedRead() {
        if (!relay.ready())
            fault = "simulator or link not available";
        else if (!record_d_read(relay.engine(), request, reply))
            fault = "no read to record";
        else if (responder = std::make_unique<RawResponder>(request, reply); !responder->ready())
            fault = "no responder";
        else if (link = std::make_unique<LinkTo>(responder->path()); !link->ready())
            fault = "no link to the responder";
    }
};

// The "D" read against the limit of the machine, repetitions interleaved: the engine against the
// simulator, the engine against the raw responder, and the raw client against the raw responder;
// each engine figure also as a ratio to the raw client's (medians).
void BM_GroupDReadAgainstTheLimit(benchmark::State& state) {
    RecordedRead setup;
    if (setup.fault) return state.SkipWithError(setup.fault);
    SimulatedRelay& relay = setup.relay;
    const std::vector<uint8_t>& request = setup.request;
    const std::vector<uint8_t>& reply = setup.reply;
    LinkTo& link = *setup.link;
    RawClient client(setup.responder->path());
    if (!client.ready()) return state.SkipWithError("no link to the responder");
    std::vector<double> simulator, engine, raw;
    auto timed = [](std::vector<double>& into, const std::function<bool()>& trip) {
        double start = seconds(CLOCK_MONOTONIC);
        bool ok = trip();
        into.push_back(seconds(CLOCK_MONOTONIC) - start);
        return ok;
    };
    for (auto _ : state) {
        if (!timed(simulator, [&] { return d_read(relay.engine()); }) ||
            !timed(engine, [&] { return d_read(link.engine()); }) ||
            !timed(raw, [&] { return client.round_trip(request, reply.size()); }))
            return state.SkipWithError("a round trip failed");
    }
    double limit = median(raw);
    state.counters["request_bytes"] = double(request.size());
    state.counters["reply_bytes"] = double(reply.size());
    state.counters["raw_client_us"] = limit * 1e6;
    state.counters["engine_vs_simulator_us"] = median(simulator) * 1e6;
    state.counters["engine_vs_responder_us"] = median(engine) * 1e6;
    state.counters["simulator_ratio"] = median(simulator) / limit;
    state.counters["responder_ratio"] = median(engine) / limit;
}
BENCHMARK(BM_GroupDReadAgainstTheLimit)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The cost of the frame trace: the "D" read with and without it, repetitions interleaved, against
// the simulator and against the raw responder (the fastest exchange this machine makes, where the
// trace weighs most); each as the ratio of the medians, traced to untraced.
void BM_GroupDReadTraced(benchmark::State& state) {
    RecordedRead setup;
    if (setup.fault) return state.SkipWithError(setup.fault);
    SimulatedRelay& relay = setup.relay;
    LinkTo& link = *setup.link;
    char tmpl[] = "/tmp/telvara-bench-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    FrameTrace trace;
    if (!trace.open((dir / "trace").string())) return state.SkipWithError("no trace file");
    std::vector<double> plain_sim, traced_sim, plain_raw, traced_raw;
    auto timed = [](std::vector<double>& into, LineEngine& e, FrameTrace* t) {
        e.trace = t;
        double start = seconds(CLOCK_MONOTONIC);
        bool ok = d_read(e);
        into.push_back(seconds(CLOCK_MONOTONIC) - start);
        e.trace = nullptr;
        return ok;
    };
    // Each pair in turn traced first and untraced first, so that neither gains by its place.
    bool traced_first = false;
    for (auto _ : state) {
        traced_first = !traced_first;
        FrameTrace* first = traced_first ? &trace : nullptr;
        FrameTrace* second = traced_first ? nullptr : &trace;
        if (!timed(traced_first ? traced_sim : plain_sim, relay.engine(), first) ||
            !timed(traced_first ? plain_sim : traced_sim, relay.engine(), second) ||
            !timed(traced_first ? traced_raw : plain_raw, link.engine(), first) ||
            !timed(traced_first ? plain_raw : traced_raw, link.engine(), second))
            return state.SkipWithError("a round trip failed");
    }
    trace.close();
    std::error_code ec;
    fs::remove_all(dir, ec);
    state.counters["simulator_us"] = median(plain_sim) * 1e6;
    state.counters["simulator_traced_us"] = median(traced_sim) * 1e6;
    state.counters["simulator_ratio"] = median(traced_sim) / median(plain_sim);
    state.counters["responder_us"] = median(plain_raw) * 1e6;
    state.counters["responder_traced_us"] = median(traced_raw) * 1e6;
    state.counters["responder_ratio"] = median(traced_raw) / median(plain_raw);
}
BENCHMARK(BM_GroupDReadTraced)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// With the simulator pacing a 9600 bit/s line; the counter is the excess over the wire time of
// the 14 + 60 bytes (10 bits each).
void BM_GroupDReadAt9600(benchmark::State& state) {
    SimulatedRelay relay({"--baud", "9600"});
    if (!relay.ready()) return state.SkipWithError("simulator or link not available");
    const double wire = 74 * 10 / 9600.0;
    double total = 0;
    for (auto _ : state) {
        double start = seconds(CLOCK_MONOTONIC);
        if (!d_read(relay.engine())) return state.SkipWithError("read failed");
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
