// SPDX-License-Identifier: MIT
#pragma once

// One whole run: load, find the window, measure and evaluate a set of files.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "analysis/core/metrics.h"
#include "analysis/core/profile.h"
#include "analysis/scoring.h"

namespace keenstack {

/// Everything one run needs, copied when it starts; the window's later changes never reach it.
struct RunSettings {
    QStringList paths;
    Target target = Target::Sun;
    std::optional<Rect> shared_rect;         ///< absent: found automatically
    std::map<QString, Rect> per_image_rects; ///< windows drawn for one image, by path
    Optics optics;
    bool align = true;
    std::map<QString, QString> as3_overrides; ///< stacking logs assigned by hand, by path
    /// Bytes the run's images may take together, whatever measuring them takes. Absent: the memory
    /// available when the run starts, shared by the images, what measuring them takes on as many
    /// threads as fit, and the threads' stacks.
    std::optional<std::uint64_t> memory_limit;
    /// Threads that load and measure files at once; absent: every hardware thread. 1 loads and
    /// measures one file after another on the calling thread. The result is the same for any count.
    std::optional<int> threads;
};

/// What a finished run hands over.
struct RunResult {
    std::vector<Metrics> metrics;
    Ranking ranking;
    Rect shared_rect;
};

/// What a finished run's warnings are made of besides its images and records, kept so that they
/// can be told again in another language.
struct RunNotes {
    QStringList skipped; ///< "file name: message" of each file not loaded or measured, plain text
    std::optional<Rect> window_given; ///< the window given, when it did not fit the reference image
    bool operator==(const RunNotes&) const = default;
};

struct RunOutcome {
    enum class Status { Finished, Failed, Cancelled };
    Status status = Status::Cancelled;
    std::vector<LoadedImage> images; ///< Finished: every loaded image, measured or not
    RunResult result;                ///< Finished
    QStringList warnings;            ///< Finished: rich-text markup
    QString quality_note;            ///< Finished: the evaluation's note, first of the warnings when set
    RunNotes notes;                  ///< Finished
    QString failure;                 ///< Failed: plain text
};

/// Called before each load, before each measurement and once at the end: (done, total, file name).
/// Loads and measurements are announced in path order as they start, several at a time when the run
/// has more than one thread.
using RunProgress = std::function<void(int done, int total, const QString& name)>;

/// Loads, measures and evaluates the files of one run. Never throws: a file that cannot be read or
/// measured is skipped and named in the warnings, anything unexpected fails the run. A raised
/// `cancel` flag, checked before each load and each measurement, ends it early as Cancelled. Progress
/// and cancel are called and read only on the calling thread; helper threads of the run are joined
/// before it returns.
/// The warnings of a finished run in the current language, in this order: the evaluation's note,
/// the images' session warnings, the window given that did not fit, and the files skipped. Rich
/// text, the file names escaped.
QStringList run_warnings(const QString& quality_note, const std::vector<LoadedImage>& images,
                         const RunNotes& notes, const Rect& measured_window);

RunOutcome run_analysis(const RunSettings& settings, const RunProgress& progress = {},
                        const std::atomic<bool>* cancel = nullptr);

} // namespace keenstack
