#include "os/ticks.h"

#include <poll.h>
#include <time.h>

#include <cmath>

namespace os {
namespace {

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Tick n begins at n * 65536 / 1193182 seconds after the start of the clock.
class MonotonicClock : public Clock {
public:
    MonotonicClock() : start(monotonic_ns()) {}
    uint32_t ticks() override { return uint32_t(tick_at(monotonic_ns() - start)); }
    int ms_to_next_tick() override {
        int64_t elapsed = monotonic_ns() - start;
        int64_t next = tick_at(elapsed) + 1;
        int64_t boundary = (next * 65536 * 1000000000LL + 1193181) / 1193182;
        int64_t ms = (boundary - elapsed + 999999) / 1000000;
        return ms < 1 ? 1 : int(ms);
    }
    void wait_ticks(unsigned n) override {
        uint32_t target = ticks() + n;
        // Waits in poll() with no descriptor: the process sleeps until the boundary.
        while (int32_t(target - ticks()) > 0) poll(nullptr, 0, ms_to_next_tick());
    }

private:
    static int64_t tick_at(int64_t ns) { return (ns / 1000) * 1193182 / (65536LL * 1000000); }
    int64_t start;
};

MonotonicClock monotonic;
Clock* current = &monotonic;

}  // namespace

Clock& clock() { return *current; }
void set_clock(Clock* c) { current = c ? c : &monotonic; }

}  // namespace os
