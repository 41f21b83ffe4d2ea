#include "os/ticks.h"

#include <poll.h>
#include <time.h>

#include <cmath>

namespace os {

int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A tick lasts 65536 / 1193182 s. Products go through 128 bits: in 64, n * 65536 * 10^9 passes
// 2^63 about 2.15 hours after the start.
int64_t tick_at_ns(int64_t ns) {
    if (ns < 0) return 0;
    return int64_t((__int128(ns) * 1193182) / (__int128(65536) * 1000000000));
}

int64_t tick_start_ns(int64_t tick) {
    if (tick <= 0) return 0;
    return int64_t((__int128(tick) * 65536 * 1000000000 + 1193181) / 1193182);
}

MonotonicClock::MonotonicClock(TimeSource now_ns) : now_ns_(now_ns ? now_ns : monotonic_ns), start_(now_ns_()) {}

int64_t MonotonicClock::elapsed() const { return now_ns_() - start_; }

uint32_t MonotonicClock::ticks() { return uint32_t(tick_at_ns(elapsed())); }

int MonotonicClock::ms_to_next_tick() {
    int64_t now = elapsed();
    int64_t boundary = tick_start_ns(tick_at_ns(now) + 1);
    int64_t ms = (boundary - now + 999999) / 1000000;
    return ms < 1 ? 1 : int(ms);
}

void MonotonicClock::wait_ticks(unsigned n) {
    uint32_t target = ticks() + n;
    // Waits in poll() with no descriptor: the process sleeps until the boundary.
    while (int32_t(target - ticks()) > 0) poll(nullptr, 0, ms_to_next_tick());
}

namespace {

MonotonicClock monotonic;
Clock* current = &monotonic;

}  // namespace

Clock& clock() { return *current; }
void set_clock(Clock* c) { current = c ? c : &monotonic; }

}  // namespace os
