// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

// How the benchmarks meet memory. On this machine memory costs 1–2 ms per MB at its first touch
// once the host has taken it back, which it does within a second or two after the memory is freed;
// memory freed just before costs a tenth of that. A run of the program meets the first kind: its
// planes are new memory, and the previous run's are still held by the window or long gone. So
// the targets are judged on steps timed after a pause that lets freed memory go back ("first
// touch"); the same steps timed back to back on just-freed memory ("recycled") show the work alone.
namespace keenstack::bench {

constexpr auto FIRST_TOUCH_PAUSE = std::chrono::seconds(5);

/// The upper median.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// The median of the ratios work[i] / base[i] of steps timed in the same round: the host's state
/// drifts from minute to minute, and a round's pair sees the same state.
inline double median_ratio(const std::vector<double>& work, const std::vector<double>& base) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(work.size(), base.size()); ++i) {
        ratios.push_back(work[i] / base[i]);
    }
    return median(std::move(ratios));
}

template <typename F> double milliseconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// Waits until memory freed so far has gone back to the host.
inline void let_memory_go_back() {
    std::this_thread::sleep_for(FIRST_TOUCH_PAUSE);
}

/// The time of f on memory that has gone back to the host.
template <typename F> double first_touch_milliseconds(F&& f) {
    let_memory_go_back();
    return milliseconds(f);
}

/// The median time of f over `rounds` rounds on first-touch memory.
template <typename F> double first_touch_median(int rounds, F&& f) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        times.push_back(first_touch_milliseconds(f));
    }
    return median(std::move(times));
}

} // namespace keenstack::bench
