// The tick clock at any uptime: a relay watched for a shift must be waited for at hour 3 and at
// day 30 as at minute 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "os/ticks.h"

namespace {

int64_t fake_now = 0;
int64_t read_fake_now() { return fake_now; }

constexpr int64_t SECOND = 1000000000;

TEST(TickClock, BoundariesAndWaitsHoldForAnyUptime) {
    struct Case {
        const char* when;
        int64_t uptime;
    } cases[] = {{"minute 1", 60 * SECOND},
                 {"hour 2", 2 * 3600 * SECOND},
                 {"hour 3", 3 * 3600 * SECOND},
                 {"day 30", 30LL * 86400 * SECOND},
                 {"day 3000", 3000LL * 86400 * SECOND}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        fake_now = 0;
        os::MonotonicClock clock(read_fake_now);
        // Just after a tick boundary, the next one is a whole tick (about 55 ms) away.
        int64_t tick = os::tick_at_ns(c.uptime);
        int64_t boundary = os::tick_start_ns(tick + 1);
        double exact = std::floor(double(c.uptime) * 1e-9 * os::TICKS_PER_SECOND);
        EXPECT_NEAR(double(tick), exact, 1.0);
        EXPECT_LE(os::tick_start_ns(tick), c.uptime);
        EXPECT_GT(boundary, c.uptime);
        fake_now = boundary;
        EXPECT_EQ(clock.ticks(), uint32_t(tick + 1));
        EXPECT_GE(clock.ms_to_next_tick(), 54);
        EXPECT_LE(clock.ms_to_next_tick(), 55);
        // Halfway through the tick, half of it is left; a nanosecond before the next, 1 ms.
        int64_t next = os::tick_start_ns(tick + 2);
        fake_now = boundary + (next - boundary) / 2;
        EXPECT_NEAR(clock.ms_to_next_tick(), 28, 1);
        fake_now = next - 1;
        EXPECT_EQ(clock.ms_to_next_tick(), 1);
        fake_now = next;
        EXPECT_EQ(clock.ticks(), uint32_t(tick + 2));
    }
}

TEST(TickClock, TickArithmeticIsExactAtTheSeams) {
    EXPECT_EQ(os::tick_at_ns(0), 0);
    EXPECT_EQ(os::tick_start_ns(0), 0);
    for (int64_t tick : {1LL, 18LL, 65536LL, 140737LL, 1193182LL, 47185920LL}) {
        SCOPED_TRACE(tick);
        int64_t start = os::tick_start_ns(tick);
        EXPECT_EQ(os::tick_at_ns(start), tick);
        EXPECT_EQ(os::tick_at_ns(start - 1), tick - 1);
    }
    // 1193182 ticks are exactly 65536 seconds.
    EXPECT_EQ(os::tick_start_ns(1193182), 65536 * SECOND);
}

}  // namespace
