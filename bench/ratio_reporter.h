// SPDX-License-Identifier: MIT
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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

    /// Prints the time of `work` as a share of `baseline` against the largest share allowed.
    void print_ratio(const std::string& baseline, const std::string& work, double target) const {
        const auto base = times_.find(baseline);
        const auto measured = times_.find(work);
        if (base == times_.end() || measured == times_.end() || base->second <= 0.0) {
            return;
        }
        const double ratio = measured->second / base->second;
        std::printf("%s %.1f, %s %.1f (benchmark units): %.1f %% (target at most %.0f %%): %s\n",
                    baseline.c_str(), base->second, work.c_str(), measured->second, 100.0 * ratio,
                    100.0 * target, ratio <= target ? "met" : "missed");
    }

private:
    std::map<std::string, double> times_;
};

/// The main of a ratio benchmark: runs the registered benchmarks after `prepare` and prints the
/// time of `work` as a share of `baseline`.
template <typename Prepare>
int run_ratio_benchmarks(int argc, char** argv, Prepare&& prepare, const std::string& baseline, const std::string& work,
                         double target) {
    tune_allocator();
    benchmark::Initialize(&argc, argv);
    prepare();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratio(baseline, work, target);
    benchmark::Shutdown();
    return 0;
}

} // namespace keenstack::bench
