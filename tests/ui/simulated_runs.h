// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "analysis/presentation.h"
#include "analysis/run.h"
#include "ui/run_controller.h"

// Runs for the window's tests that need no files and take no time: each path gives a record whose
// curves look measured, measured at the window its settings give, scored and judged by the real
// evaluation. Optionally each run waits at a gate until the test lets it through.
namespace keenstack::testing {

/// The window every simulated run finds when it is to search one.
inline constexpr Rect SIMULATED_WINDOW{40, 32, 160};

/// The view of a simulated run of `settings`, for the panes' own tests.
RunView simulated_run(const RunSettings& settings);
/// simulated_run of `paths` with every other setting as a new window has it.
RunView simulated_run(const QStringList& paths, Target target = Target::Sun);

class SimulatedRuns {
public:
    /// With `gated`, every run waits until open() lets it through.
    explicit SimulatedRuns(bool gated = false);

    ui::MeasureFunction function() const;
    /// Lets one waiting run (or the next to come) through.
    void open();
    /// Changes every outcome before it is handed over, on the run's thread.
    void adjust(std::function<void(RunOutcome&)> change);
    /// The settings of every run that began, in order.
    std::vector<RunSettings> measured() const;

private:
    struct State {
        mutable std::mutex mutex;
        std::condition_variable opened_changed;
        bool gated = false;
        int opened = 0;
        int passed = 0;
        std::vector<RunSettings> measured;
        std::function<void(RunOutcome&)> adjust;
    };
    // Shared with the run threads, which may outlive the test's objects.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace keenstack::testing
