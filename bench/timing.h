#pragma once
// The clock and the summary the benchmarks that time whole exchanges themselves share.
#include <time.h>

#include <algorithm>
#include <vector>

namespace bench_support {

// Seconds on `clock` (the monotonic clock, or a process's or a thread's CPU time).
inline double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Seconds on the monotonic clock.
inline double now_s() { return seconds(CLOCK_MONOTONIC); }

// The median of `v` (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace bench_support
