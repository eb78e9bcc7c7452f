// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "analysis/core/memory.h"
#include "analysis/core/plane.h"

namespace keenstack::bench {

/// Console output plus the mean real time of each benchmark, so that two can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Prints the time of `work` as a share of `baseline` measured on first-touch memory, judged
    /// against the largest share allowed, and as a share of `baseline` as benchmarked here, on
    /// recycled memory. Times in milliseconds, the unit of the benchmarks.
    void print_ratio(const std::string& baseline, double first_touch_baseline, const std::string& work,
                     double target) const {
        const auto base = times_.find(baseline);
        const auto measured = times_.find(work);
        if (base == times_.end() || measured == times_.end() || base->second <= 0.0 ||
            first_touch_baseline <= 0.0) {
            return;
        }
        const double ratio = measured->second / first_touch_baseline;
        std::printf("%s %.1f ms: first touch: %s %.1f ms, %.1f %% (target at most %.0f %%): %s\n",
                    work.c_str(), measured->second, baseline.c_str(), first_touch_baseline, 100.0 * ratio,
                    100.0 * target, ratio <= target ? "met" : "missed");
        std::printf("%s %.1f ms: recycled:    %s %.1f ms, %.1f %%\n", work.c_str(), measured->second,
                    baseline.c_str(), base->second, 100.0 * measured->second / base->second);
    }

private:
    std::map<std::string, double> times_;
};

/// The main of a ratio benchmark: runs the registered benchmarks after `prepare` and prints the
/// time of `work` as a share of `baseline`, whose first-touch time in ms `first_touch_baseline`
/// gives (see first_touch.h).
template <typename Prepare, typename FirstTouch>
int run_ratio_benchmarks(int argc, char** argv, Prepare&& prepare, const std::string& baseline,
                         FirstTouch&& first_touch_baseline, const std::string& work, double target) {
    tune_allocator();
    benchmark::Initialize(&argc, argv);
    prepare();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio(baseline, first_touch_baseline(), work, target);
    benchmark::Shutdown();
    return 0;
}

} // namespace keenstack::bench
