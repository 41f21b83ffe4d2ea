#pragma once
// The BIOS time-of-day tick count, taken from the monotonic clock at 1193182 / 65536 ticks per
// second. Everything that waits on the relay counts in these ticks.
#include <cstdint>

namespace os {

constexpr double TICKS_PER_SECOND = 1193182.0 / 65536.0;

// The source of ticks. The program uses the monotonic clock; tests hand in a clock of their own
// so that a time-out is reached without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    // Ticks since the clock started.
    virtual uint32_t ticks() = 0;
    // Milliseconds (rounded up, at least 1) until the tick count next changes.
    virtual int ms_to_next_tick() = 0;
    // Returns after the tick count has changed n times. Never busy-waits.
    virtual void wait_ticks(unsigned n) = 0;
};

// The clock of the run: the monotonic clock unless a test installed another.
Clock& clock();
// Installs `c` as the clock of the run (nullptr puts the monotonic clock back).
void set_clock(Clock* c);

// The monotonic clock's reading in nanoseconds (CLOCK_MONOTONIC), for waits timed finer than a
// tick.
int64_t monotonic_ns();

// The tick arithmetic of the monotonic clock, for any uptime: the tick that `ns` nanoseconds
// after the start fall in, and the nanosecond at which tick `n` begins (rounded up). No
// intermediate product overflows, however long the program has run.
int64_t tick_at_ns(int64_t ns);
int64_t tick_start_ns(int64_t tick);

// The run's clock: ticks counted from the monotonic clock since the object was made. `now_ns`
// reads the time (CLOCK_MONOTONIC unless a test hands in another, e.g. one that starts the clock
// hours or days back).
class MonotonicClock : public Clock {
public:
    using TimeSource = int64_t (*)();
    explicit MonotonicClock(TimeSource now_ns = nullptr);
    uint32_t ticks() override;
    int ms_to_next_tick() override;
    void wait_ticks(unsigned n) override;

private:
    int64_t elapsed() const;
    TimeSource now_ns_;
    int64_t start_;
};

// A clock that only moves when told: wait_ticks and every elapsed ms_to_next_tick advance it.
class ManualClock : public Clock {
public:
    uint32_t ticks() override { return now; }
    int ms_to_next_tick() override { return 1; }
    void wait_ticks(unsigned n) override { now += n; }
    void advance(unsigned n = 1) { now += n; }
    uint32_t now = 0;
};

}  // namespace os
