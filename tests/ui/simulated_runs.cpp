// SPDX-License-Identifier: MIT
#include "simulated_runs.h"

#include <QFileInfo>

#include <array>

#include "analysis/core/measures.h"
#include "analysis/quality.h"
#include "analysis/scoring.h"
#include "measured_curves.h"
#include "synthetic.h"

namespace keenstack::testing {

namespace {

// Side of every synthetic image in pixels; every rect is clipped to this 240 × 240 frame.
constexpr int EDGE = 240;

// Versions of one recording from the sharpest down, taken in turn by the paths.
struct Version {
    double mtf50;
    double noise;
    double detail;
};
// Path i takes VERSIONS[i % 3], so the fourth path (i = 3) repeats the first, sharpest version.
constexpr std::array<Version, 3> VERSIONS{{{0.19, 3e-6, 4.0}, {0.14, 5e-6, 3.0}, {0.11, 2e-6, 2.0}}};

// Builds one record per path from a textured scene seeded 11 + i, so each path gets its own scene,
// then scores and judges all records together.
RunOutcome simulate(const RunSettings& settings) {
    RunOutcome outcome;
    outcome.status = RunOutcome::Status::Finished;
    const Rect shared = settings.shared_rect.value_or(SIMULATED_WINDOW);
    for (qsizetype i = 0; i < settings.paths.size(); ++i) {
        const QString& path = settings.paths[i];
        const Version& version = VERSIONS[static_cast<std::size_t>(i) % VERSIONS.size()];
        const LoadedImage image =
            test::loaded_image(path, test::textured_scene(EDGE, EDGE, static_cast<unsigned>(11 + i)));
        Metrics m = test::measured_record(image.name, version.mtf50, version.noise);
        m.path = path;
        const auto own = settings.per_image_rects.find(path);
        // A path's own rect wins over the shared one, which is the settings' rect or
        // SIMULATED_WINDOW when none is set.
        m.rect = (own != settings.per_image_rects.end() ? own->second : shared).clipped(EDGE, EDGE);
        m.window_size = m.rect->size;
        m.crop = image.data;
        m.detail_energy = version.detail;
        // The floor is the square root of the noise: 3e-6 gives about 0.00173.
        m.noise_floor = std::sqrt(version.noise);
        m.snr = 30.0;
        m.contrast = 0.1;
        m.tonal_range = 0.5;
        m.raw_width = m.native_width = EDGE;
        m.raw_height = m.native_height = EDGE;
        if (settings.target == Target::Planet) {
            m.sharpness_is_relative = true;
            // For planets sharpness is relative in dB, falling by 1 per path: 0, −1, −2 and so on.
            m.sharpness_db = -static_cast<double>(i);
        }
        const auto log = settings.as3_overrides.find(path);
        m.as3_path = log != settings.as3_overrides.end() ? log->second : QString();
        // Manual exactly when the settings name a log for this path; otherwise the log path is
        // empty.
        m.as3_manual = log != settings.as3_overrides.end();
        apply_optics(m, settings.optics);
        outcome.result.metrics.push_back(m);
        outcome.images.push_back(image);
    }
    // Ranking and the quality note need every record, so they come after the loop; a non-empty
    // note is also kept as a warning.
    outcome.result.ranking = score_all(outcome.result.metrics);
    outcome.quality_note = assess_all(outcome.result.metrics);
    if (!outcome.quality_note.isEmpty()) {
        outcome.warnings.append(outcome.quality_note);
    }
    outcome.result.shared_rect = shared;
    return outcome;
}

} // namespace

RunView simulated_run(const RunSettings& settings) {
    return present(simulate(settings), settings);
}

RunView simulated_run(const QStringList& paths, Target target) {
    RunSettings settings;
    settings.paths = paths;
    settings.target = target;
    return simulated_run(settings);
}

SimulatedRuns::SimulatedRuns(bool gated) {
    state_->gated = gated;
}

// The settings are logged before the gate, so measured() also lists runs that are still waiting.
// The adjust function is copied under the lock, so changing it affects only runs that pass the
// gate later; the cancel flag is ignored.
ui::MeasureFunction SimulatedRuns::function() const {
    return [state = state_](const RunSettings& settings, const RunProgress& progress,
                            const std::atomic<bool>*) {
        std::function<void(RunOutcome&)> adjust;
        {
            std::unique_lock lock(state->mutex);
            state->measured.push_back(settings);
            state->opened_changed.wait(lock, [&] { return !state->gated || state->opened > state->passed; });
            ++state->passed;
            adjust = state->adjust;
        }
        const int total = static_cast<int>(settings.paths.size());
        // A single progress report, already complete, with no current path.
        progress(total, total, QString());
        RunOutcome outcome = simulate(settings);
        if (adjust) {
            adjust(outcome);
        }
        return outcome;
    };
}

void SimulatedRuns::open() {
    const std::lock_guard lock(state_->mutex);
    ++state_->opened;
    state_->opened_changed.notify_all();
}

void SimulatedRuns::adjust(std::function<void(RunOutcome&)> change) {
    const std::lock_guard lock(state_->mutex);
    state_->adjust = std::move(change);
}

std::vector<RunSettings> SimulatedRuns::measured() const {
    const std::lock_guard lock(state_->mutex);
    return state_->measured;
}

} // namespace keenstack::testing
