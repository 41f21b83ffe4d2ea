// The measurement monitor's turns: how many a second against the relay simulator with no pacing
// and the CPU time of each (on the headless screen and on the terminal backend), how long each
// takes on a 9600 bit/s line against the wire time of its bytes, and how many bytes and how much
// CPU time the terminal backend takes a turn when five values change (and when none does). The
// monitor looks for keys through the backend's own key poll, and is ended by a real key.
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/simulator.h"
#include "bench/timing.h"
#include "catalogue/converters.h"
#include "catalogue/records.h"
#include "kit/headless.h"
#include "kit/terminal.h"
#include "link/relay_link.h"
#include "link/script_port.h"
#include "os/ticks.h"
#include "protocol/frames.h"
#include "protocol/line_engine.h"
#include "protocol/relay_context.h"
#include "records/screens/measurement_monitor.h"
#include "relay/relay_operations.h"
#include "screen/conventions.h"
#include "screen/window_library.h"
#include "settings/screens/group_display.h"
#include "text/catalog.h"

namespace {

using bench_support::now_s;

namespace fs = std::filesystem;

// Bytes of one read of group "R": the request (header, code and 3 mask bytes, check) and the
// reply (header, status, mask, five 2-byte channels, check).
constexpr int R_READ_BYTES = (9 + 4 + 1) + (9 + 14 + 1);

// The CPU time of the calling thread (the monitor's; the pseudo-terminal's reader and the
// simulator are not counted).
double cpu_s() { return bench_support::seconds(CLOCK_THREAD_CPUTIME_ID); }

// Forwards every call of the kit to a backend and tells each look for a key between turns (once
// per turn, before its read: the looks of the exchange itself, while its observer watches the
// line, are not turns) to `on_poll` first; the look itself is the backend's own. `on_poll` ends
// the monitor by having a key typed (`press`), which the backend's poll then finds.
class TurnCounter : public kit::Backend {
public:
    TurnCounter(kit::Backend& inner, std::function<void()> press, const LineEngine* engine)
        : inner_(inner), press_(std::move(press)), engine_(engine) {}
    std::function<bool(int poll)> on_poll;  // true: type a key now
    int polls = 0;

    bool colour_display() const override { return inner_.colour_display(); }
    void present(const kit::Grid& g) override { inner_.present(g); }
    int read_key() override { return inner_.read_key(); }
    bool key_waiting() override {
        if (!engine_ || !engine_->observer) {
            ++polls;
            if (on_poll && on_poll(polls) && press_) press_();
        }
        return inner_.key_waiting();
    }
    void restore(bool clear) override { inner_.restore(clear); }

private:
    kit::Backend& inner_;
    std::function<void()> press_;
    const LineEngine* engine_;
};

// A suite directory with the module's data files and COM1 (the simulator's pseudo-terminal when
// one is started); the current directory is its module directory while the object lives.
class BenchSuite {
public:
    BenchSuite() {
        char tmpl[] = "/tmp/telvara-bench-XXXXXX";
        suite_ = mkdtemp(tmpl);
        fs::copy(fs::path(TELVARA_BUILD_DIR) / "suite" / "KVX", suite_ / "KVX", fs::copy_options::recursive);
        old_dir_ = fs::current_path();
        fs::current_path(suite_ / "KVX");
        text::load_catalogs('I');
        for (auto& band : dead_bands) band.shown = 0;
        relay.relay_number = 1;
        relay.access_level = ACCESS_READ;
    }
    ~BenchSuite() {
        close_link(link_);
        bench_support::stop_simulator(pid_);
        text::program_catalog = {};
        text::device_catalog = {};
        fs::current_path(old_dir_);
        std::error_code ec;
        fs::remove_all(suite_, ec);
    }
    // Starts telvara-sim on COM1 with `options` and opens the link to it.
    bool start_simulator(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"--relay", "1"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = bench_support::start_simulator((suite_ / "COM1").string(), args);
        if (pid_ < 0) return false;
        if (open_link(link_, 1, 9600, 1) != LinkOpenError::none) return false;
        engine_->port = link_.port.get();
        relay.engine = engine_.get();
        return true;
    }
    RelayContext relay;

private:
    RelayLink link_;
    std::unique_ptr<LineEngine> engine_ = std::make_unique<LineEngine>();
    fs::path suite_, old_dir_;
    pid_t pid_ = -1;
};

// The terminal backend on a pseudo-terminal of 80 x 25 that stands in for the process's
// standard input and output while the object lives; a thread reads and counts what it writes.
class PtyTerminal {
public:
    PtyTerminal() {
        winsize ws{};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        std::fflush(stdout);
        saved_in_ = dup(STDIN_FILENO);
        saved_out_ = dup(STDOUT_FILENO);
        dup2(slave_, STDIN_FILENO);
        dup2(slave_, STDOUT_FILENO);
        unsetenv("LINES");
        unsetenv("COLUMNS");
        setenv("TERM", "xterm-256color", 1);
        reader_ = std::thread([this] {
            char buf[4096];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (poll(&p, 1, 20) <= 0) continue;
                ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) {
                    bytes_ += uint64_t(n);
                    last_ = now_s();
                }
            }
        });
        backend_ = kit::make_terminal_backend();
    }
    ~PtyTerminal() {
        backend_.reset();  // gives the terminal back while it is still the pty
        std::fflush(stdout);
        if (saved_in_ >= 0) dup2(saved_in_, STDIN_FILENO);
        if (saved_out_ >= 0) dup2(saved_out_, STDOUT_FILENO);
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        for (int fd : {saved_in_, saved_out_, slave_, master_})
            if (fd >= 0) close(fd);
    }
    kit::Backend* backend() { return backend_.get(); }
    // Types a key on the terminal.
    void type_key() {
        if (write(master_, "q", 1) != 1) std::perror("type_key");
    }
    // The bytes written so far, once the first screen is out, nothing written is left unread and
    // the terminal has been quiet for 20 ms.
    uint64_t settled_bytes() {
        double start = now_s();
        for (;;) {
            int unread = 0;
            ioctl(master_, FIONREAD, &unread);
            if (bytes_ > 0 && unread == 0 && now_s() - last_.load() >= 0.02) break;
            if (now_s() - start > 2.0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return bytes_;
    }

private:
    int master_ = -1, slave_ = -1, saved_in_ = -1, saved_out_ = -1;
    std::unique_ptr<kit::Backend> backend_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> bytes_{0};
    std::atomic<double> last_{0};
};

// Seconds and CPU seconds of the counted turns of a run.
struct Turns {
    double seconds = -1;  // -1: the monitor ended before its turns were done (a read failed)
    double cpu = 0;
};

// Runs the monitor of group "R" on `backend` for `turns` turns after `warm_up` ones, then has
// `press` type a key; gives the counted turns' time and, per counted turn, its own seconds.
// `at_poll` runs before each look for a key, outside the counted times.
Turns run_turns(RelayContext& relay, kit::Backend& backend, const std::function<void()>& press, int warm_up, int turns,
                std::vector<double>* each, const std::function<void(int poll)>& at_poll = {}) {
    TurnCounter counter(backend, press, relay.engine);
    double start = 0, last = 0, end = 0, cpu_start = 0, cpu_end = 0, cpu_aside = 0;
    counter.on_poll = [&](int poll) {
        // Poll n comes after turn n - 1 was read and drawn.
        double t = now_s(), c = cpu_s();
        if (at_poll) {
            at_poll(poll);
            cpu_aside += cpu_s() - c;
        }
        if (poll == warm_up + 1) {
            start = t;
            cpu_start = c;
            cpu_aside = 0;
        }
        if (each && poll > warm_up + 1) each->push_back(t - last);
        last = t;
        if (poll == warm_up + turns + 1) {
            end = t;
            cpu_end = c;
            return true;
        }
        return false;
    };
    kit::set_backend(&counter);
    // Unpaced: the capacity of a turn, not the screen's pace.
    measurement_monitor(relay, *find_group('R'), "KVX1*0*A", 'C', 0);
    kit::set_backend(nullptr);
    Turns result;
    if (end > 0) {
        result.seconds = end - start;
        result.cpu = cpu_end - cpu_start - cpu_aside;
    }
    return result;
}

// A key typed on the headless screen.
std::function<void()> headless_key(kit::HeadlessBackend& screen) {
    return [&screen] { screen.push_key('q'); };
}

void BM_MonitorTurnsUnpacedHeadless(benchmark::State& state) {
    BenchSuite suite;
    if (!suite.start_simulator({})) return state.SkipWithError("simulator or link not available");
    kit::HeadlessBackend screen;
    const int turns = int(state.range(0));
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        Turns t = run_turns(suite.relay, screen, headless_key(screen), 5, turns, nullptr);
        if (t.seconds < 0) return state.SkipWithError("a read failed");
        seconds += t.seconds;
        cpu += t.cpu;
    }
    state.counters["turns_per_s"] = double(turns) * double(state.iterations()) / seconds;
    state.counters["cpu_us_per_turn"] = cpu * 1e6 / (double(turns) * double(state.iterations()));
}
BENCHMARK(BM_MonitorTurnsUnpacedHeadless)->Arg(2000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MonitorTurnsUnpacedTerminal(benchmark::State& state) {
    BenchSuite suite;
    if (!suite.start_simulator({})) return state.SkipWithError("simulator or link not available");
    PtyTerminal terminal;
    if (!terminal.backend()) return state.SkipWithError("no terminal backend on a pseudo-terminal");
    const int turns = int(state.range(0));
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        Turns t = run_turns(
            suite.relay, *terminal.backend(), [&] { terminal.type_key(); }, 5, turns, nullptr);
        if (t.seconds < 0) return state.SkipWithError("a read failed");
        seconds += t.seconds;
        cpu += t.cpu;
    }
    state.counters["turns_per_s"] = double(turns) * double(state.iterations()) / seconds;
    state.counters["cpu_us_per_turn"] = cpu * 1e6 / (double(turns) * double(state.iterations()));
}
BENCHMARK(BM_MonitorTurnsUnpacedTerminal)->Arg(2000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The monitor's reads alone, unpaced, against the simulator (transfer_group in a loop, nothing
// drawn): what the line's exchange itself costs of a turn.
void BM_ReadsAloneUnpaced(benchmark::State& state) {
    BenchSuite suite;
    if (!suite.start_simulator({})) return state.SkipWithError("simulator or link not available");
    kit::HeadlessBackend screen;
    kit::set_backend(&screen);
    GroupRecord& r = *find_group('R');
    const int reads = int(state.range(0));
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        double t = now_s(), c = cpu_s();
        for (int i = 0; i < reads; ++i)
            if (transfer_group(suite.relay, r, 'L') != 1) {
                kit::set_backend(nullptr);
                return state.SkipWithError("a read failed");
            }
        seconds += now_s() - t;
        cpu += cpu_s() - c;
    }
    kit::set_backend(nullptr);
    state.counters["reads_per_s"] = double(reads) * double(state.iterations()) / seconds;
    state.counters["cpu_us_per_read"] = cpu * 1e6 / (double(reads) * double(state.iterations()));
}
BENCHMARK(BM_ReadsAloneUnpaced)->Arg(2000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// With the simulator pacing 9600 bit/s: each turn against the wire time of its 38 bytes
// (10 bits each); one character time is 10 / 9600 s. Beside it the same reads without the
// monitor (transfer_group alone), to tell the line's own spread from the monitor's.
void report_excess(benchmark::State& state, std::vector<double>& each) {
    const double wire = R_READ_BYTES * 10 / 9600.0, character = 10 / 9600.0;
    std::sort(each.begin(), each.end());
    double mean = 0;
    for (double t : each) mean += t;
    mean /= double(each.size());
    state.counters["wire_ms"] = wire * 1e3;
    state.counters["char_ms"] = character * 1e3;
    state.counters["mean_excess_ms"] = (mean - wire) * 1e3;
    state.counters["median_excess_ms"] = (each[each.size() / 2] - wire) * 1e3;
    state.counters["p99_excess_ms"] = (each[each.size() * 99 / 100] - wire) * 1e3;
    state.counters["max_excess_ms"] = (each.back() - wire) * 1e3;
    state.counters["over_one_char"] =
        double(std::count_if(each.begin(), each.end(), [&](double t) { return t - wire > character; }));
}

// With the CPU time of a turn beside its wire time: on a paced line the port waits for a frame's
// rest at the line's speed, so a turn costs a few wake-ups, not a few for every byte.
void BM_MonitorTurnAt9600(benchmark::State& state) {
    BenchSuite suite;
    if (!suite.start_simulator({"--baud", "9600"})) return state.SkipWithError("simulator or link not available");
    kit::HeadlessBackend screen;
    std::vector<double> each;
    double cpu = 0;
    for (auto _ : state) {
        Turns t = run_turns(suite.relay, screen, headless_key(screen), 2, int(state.range(0)), &each);
        if (t.seconds < 0) return state.SkipWithError("a read failed");
        cpu += t.cpu;
    }
    report_excess(state, each);
    state.counters["cpu_us_per_turn"] = cpu * 1e6 / (double(state.range(0)) * double(state.iterations()));
}
BENCHMARK(BM_MonitorTurnAt9600)->Arg(300)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadAloneAt9600(benchmark::State& state) {
    BenchSuite suite;
    if (!suite.start_simulator({"--baud", "9600"})) return state.SkipWithError("simulator or link not available");
    kit::HeadlessBackend screen;
    kit::set_backend(&screen);
    std::vector<double> each;
    GroupRecord& r = *find_group('R');
    for (auto _ : state) {
        for (int i = 0; i < int(state.range(0)); ++i) {
            double t = now_s();
            if (transfer_group(suite.relay, r, 'L') != 1) {
                kit::set_backend(nullptr);
                return state.SkipWithError("a read failed");
            }
            each.push_back(now_s() - t);
        }
    }
    kit::set_backend(nullptr);
    report_excess(state, each);
}
BENCHMARK(BM_ReadAloneAt9600)->Arg(300)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The terminal bytes of a turn. The relay's replies come from a scripted port that answers
// every read at once with one of two sets of counts (`alternate`: the five channels change on
// every turn, most of their digits with them; otherwise always the same set).
void terminal_bytes_per_turn(benchmark::State& state, bool alternate) {
    BenchSuite suite;
    PtyTerminal terminal;
    if (!terminal.backend()) return state.SkipWithError("no terminal backend on a pseudo-terminal");
    os::ManualClock clock;
    os::set_clock(&clock);
    serial::ScriptPort port;
    LineEngine engine;
    engine.port = &port;
    suite.relay.engine = &engine;
    const uint16_t sets[2][5] = {{200, 196, 204, 60, 230}, {267, 263, 271, 77, 341}};
    int reads = 0;
    port.responder = [&](serial::ScriptPort& p, const std::vector<uint8_t>&) {
        const uint16_t* counts = sets[alternate ? reads % 2 : 0];
        ++reads;
        std::vector<uint8_t> data = {0, 0xF8, 0x00, 0x00};
        for (int k = 0; k < 5; ++k) {
            data.push_back(uint8_t(counts[k] & 0xFF));
            data.push_back(uint8_t(counts[k] >> 8));
        }
        p.arrive(bench_support::relay_frame(FRAME_LAST, 1, 'A', 'L', data));
    };
    const int warm_up = 4, turns = int(state.range(0));
    uint64_t before = 0, after = 0;
    Turns t;
    for (auto _ : state) {
        t = run_turns(
            suite.relay, *terminal.backend(), [&] { terminal.type_key(); }, warm_up, turns, nullptr,
            [&](int poll) {
                if (poll == warm_up + 1) before = terminal.settled_bytes();
                if (poll == warm_up + turns + 1) after = terminal.settled_bytes();
            });
    }
    os::set_clock(nullptr);
    if (t.seconds < 0) return state.SkipWithError("a read failed");
    state.counters["bytes_per_turn"] = double(after - before) / turns;
    state.counters["cpu_us_per_turn"] = t.cpu * 1e6 / turns;
}

void BM_TerminalBytesFiveValuesChange(benchmark::State& state) { terminal_bytes_per_turn(state, true); }
BENCHMARK(BM_TerminalBytesFiveValuesChange)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_TerminalBytesNothingChanges(benchmark::State& state) { terminal_bytes_per_turn(state, false); }
BENCHMARK(BM_TerminalBytesNothingChanges)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The screen work of a turn alone, with no line: the group's values set (the five channels
// changing every turn, or the same), the group display drawn, and the look for a key that sends
// the screen to the terminal backend. Its CPU time and the terminal bytes a turn.
void screen_work_per_turn(benchmark::State& state, bool alternate) {
    BenchSuite suite;
    PtyTerminal terminal;
    if (!terminal.backend()) return state.SkipWithError("no terminal backend on a pseudo-terminal");
    GroupRecord& r = *find_group('R');
    auto set_values = [&r](int set) {
        for (int i = 0; i < r.item_count; ++i)
            if ((r.items[i].kind & KIND_MASK) == KIND_REAL) {
                float v = set ? 12.34f + float(i) : 5.0f + float(i) / 10;
                std::memcpy(r.items[i].value, &v, 4);
            }
    };
    kit::set_backend(terminal.backend());
    double cpu = 0;
    uint64_t bytes = 0;
    const int turns = int(state.range(0));
    for (auto _ : state) {
        kit::OwnedWindow window(open_library_window(WINDOW_LIBRARY, "entrada.win"));
        GroupDisplay display;
        for (int i = 0; i < 4; ++i) {
            set_values(alternate ? i % 2 : 0);
            display.show(r, window, "KVX1*0*A", 'C');
            key_pressed();
        }
        uint64_t before = terminal.settled_bytes();
        double c = cpu_s();
        for (int i = 0; i < turns; ++i) {
            set_values(alternate ? i % 2 : 0);
            display.show(r, window, "KVX1*0*A", 'C');
            key_pressed();
        }
        cpu += cpu_s() - c;
        bytes += terminal.settled_bytes() - before;
    }
    kit::set_backend(nullptr);
    state.counters["cpu_us_per_turn"] = cpu * 1e6 / (double(turns) * double(state.iterations()));
    state.counters["bytes_per_turn"] = double(bytes) / (double(turns) * double(state.iterations()));
}

void BM_ScreenWorkFiveValuesChange(benchmark::State& state) { screen_work_per_turn(state, true); }
BENCHMARK(BM_ScreenWorkFiveValuesChange)->Arg(5000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ScreenWorkNothingChanges(benchmark::State& state) { screen_work_per_turn(state, false); }
BENCHMARK(BM_ScreenWorkNothingChanges)->Arg(5000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
