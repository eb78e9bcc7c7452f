// SPDX-License-Identifier: MIT
#include "analysis/run.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <typeinfo>
#include <variant>

#include <cxxabi.h>

#include <QFileInfo>

#include "analysis/as3.h"
#include "analysis/budget.h"
#include "analysis/core/fft.h"
#include "analysis/core/memory.h"
#include "analysis/core/parallel.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "analysis/quality.h"
#include "analysis/relative.h"
#include "base/paths.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

struct Cancelled {};

// Bytes a loaded image holds: its plane and a display copy of its own.
std::uint64_t held_bytes(const LoadedImage& image) {
    std::uint64_t held = plane_bytes(image.data.size());
    if (image.preview && !image.preview->shares_storage_with(image.data)) {
        held += plane_bytes(image.preview->size());
    }
    return held;
}

std::uint64_t minus(std::uint64_t a, std::uint64_t b) {
    return a > b ? a - b : 0;
}

// One aligner serves all images, which all start from the shared window: it keeps the reference's
// transform. It is made at its first use, by whichever thread comes first.
class SharedAligner {
public:
    SharedAligner(const Plane& reference, const Rect& shared) : reference_(reference), shared_(shared) {}

    // A failed alignment is not worth a message: the image is measured at the shared window. Only the
    // engine's own failure counts as such; running out of memory costs the image, a broken invariant
    // the run.
    Aligned align(const Plane& target) {
        try {
            return aligner().align(target);
        } catch (const AnalysisError&) {
            return {shared_};
        }
    }

private:
    // Made under the lock; a failure leaves it unmade, and the next image tries again.
    const WindowAligner& aligner() {
        const std::lock_guard lock(mutex_);
        if (!aligner_) {
            aligner_.emplace(reference_, shared_);
        }
        return *aligner_;
    }

    const Plane& reference_;
    const Rect shared_;
    std::mutex mutex_;
    std::optional<WindowAligner> aligner_;
};

// The files are loaded and the images measured on up to `threads_` threads, each by the code that
// one thread would run, and gathered by their position: the result is the same for any count.
// Progress and cancel stay on the calling thread.
class Run {
public:
    Run(const RunSettings& settings, const RunProgress& progress, const std::atomic<bool>* cancel)
        : settings_(settings), progress_(progress), cancel_(cancel), presence_(cancel),
          total_(static_cast<int>(settings.paths.size())),
          threads_(std::max(1, settings.threads.value_or(hardware_threads()))) {}

    RunOutcome execute() {
        const Profile& profile = get_profile(settings_.target);
        if (!presence_.wait_for_cancelled_runs()) {
            throw Cancelled{};
        }
        peek_all();
        const MemoryPlan plan = plan_memory(profile);
        MemoryLedger ledger(plan.images, static_cast<std::size_t>(total_));
        load_all(ledger, plan.measuring.kept);
        if (images_.empty()) {
            return failed(t("dialog.no_files_read"));
        }
        const std::optional<Rect> shared = shared_window(profile);
        if (shared) {
            measure_all(profile, *shared, measuring_threads(plan, ledger.left()));
        }
        if (metrics_.empty()) {
            return failed(t("dialog.no_files_measured"));
        }
        if (profile.relative_sharpness) {
            apply_relative_sharpness(metrics_);
        }
        RunOutcome outcome;
        outcome.status = RunOutcome::Status::Finished;
        outcome.result.ranking = score_all(metrics_);
        outcome.quality_note = assess_all(metrics_);
        outcome.notes = {errors_, window_given_};
        outcome.warnings = run_warnings(outcome.quality_note, images_, outcome.notes, *shared);
        report(total_, QString());
        outcome.result.metrics = std::move(metrics_);
        outcome.result.shared_rect = *shared;
        outcome.images = std::move(images_);
        return outcome;
    }

private:
    void report(int done, const QString& name) {
        if (progress_) {
            progress_(done, total_, name);
        }
    }

    void check_cancel() const {
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
            throw Cancelled{};
        }
    }

    // Sizes and names of all files, before any pixels are decoded. The smallest stored width is
    // the drizzle reference.
    void peek_all() {
        for (const QString& path : settings_.paths) {
            const Size size = peek_size(path);
            sizes_.push_back(size);
            names_.append(shown_path(QFileInfo(path).fileName()));
            if (size.width > 0 && (!reference_ || size.width < *reference_)) {
                reference_ = size.width;
            }
        }
    }

    // The largest window an image of the run will be measured at, as far as the sizes tell. The
    // stored sizes bound the native ones.
    int planned_window(const Profile& profile) const {
        int largest = 0;
        for (qsizetype i = 0; i < settings_.paths.size(); ++i) {
            const auto [width, height] = sizes_[static_cast<std::size_t>(i)];
            if (width <= 0 || height <= 0) {
                continue;
            }
            const auto own = settings_.per_image_rects.find(settings_.paths[i]);
            const int size = own != settings_.per_image_rects.end() ? own->second.size
                             : settings_.shared_rect                ? settings_.shared_rect->size
                                                     : choose_window_size(profile, width, height);
            largest = std::max(largest, Rect{0, 0, size}.clipped(width, height).size);
        }
        return largest;
    }

    std::uint64_t planned_search(const Profile& profile) const {
        std::uint64_t largest = 0;
        for (const auto& [width, height] : sizes_) {
            largest = std::max(largest, window_search_bytes(width, height, profile));
        }
        return largest;
    }

    struct MemoryPlan {
        MeasuringMemory measuring;
        std::uint64_t images = 0; ///< what the loaded images may hold together
        std::uint64_t spare = 0;  ///< kept free beside them: the search, or one thread measuring
    };

    // Measuring is reserved for before anything loads, so that loading cannot take its memory.
    // The helper threads' stacks count for the whole run, as they stay mapped for the next
    // helpers once one ends; they may take a sixteenth of the memory, which caps the threads
    // where it is tight. A limit given for the images leaves measuring and threads unbounded.
    MemoryPlan plan_memory(const Profile& profile) {
        MemoryPlan plan;
        const int window = planned_window(profile);
        plan.measuring = measuring_memory(window);
        if (window > 0) {
            // Planned while memory is plentiful; without memory for it, the images say so later.
            try {
                prepare_transforms(window, window);
            } catch (const std::bad_alloc&) {
            }
        }
        if (settings_.memory_limit) {
            plan.images = *settings_.memory_limit;
            return plan;
        }
        const std::uint64_t search = settings_.shared_rect ? 0 : planned_search(profile);
        plan.spare = std::max(search, plan.measuring.shared + plan.measuring.per_thread);
        const std::uint64_t limit = available_memory();
        const std::uint64_t stack = thread_stack_bytes();
        threads_ = static_cast<int>(
            std::clamp<std::uint64_t>(limit / 16 / stack, 1, static_cast<std::uint64_t>(threads_)));
        const std::uint64_t stacks = threads_ > 1 ? static_cast<std::uint64_t>(threads_) * stack : 0;
        plan.images = minus(limit, stacks + plan.spare);
        return plan;
    }

    // As many threads measure as their scratch fits beside the images, `left` being what these
    // leave of their share.
    int measuring_threads(const MemoryPlan& plan, std::uint64_t left) const {
        if (settings_.memory_limit) {
            return threads_;
        }
        const std::uint64_t room = minus(left + plan.spare, plan.measuring.shared);
        const std::uint64_t fit = room / std::max<std::uint64_t>(plan.measuring.per_thread, 1);
        return static_cast<int>(std::clamp<std::uint64_t>(fit, 1, static_cast<std::uint64_t>(threads_)));
    }

    // Each file reserves its planes and what its record will keep once measured.
    void load_all(MemoryLedger& memory, std::uint64_t kept) {
        const auto count = static_cast<std::size_t>(total_);
        std::vector<std::uint64_t> budgets(count);
        std::vector<std::variant<LoadedImage, QString>> loaded(count);
        ordered_for(
            total_, threads_,
            [&](int i) {
                check_cancel();
                report(i, names_[i]);
                const auto at = static_cast<std::size_t>(i);
                budgets[at] =
                    memory.reserve(at, image_bytes(settings_.paths[i], sizes_[at], reference_) + kept);
            },
            [&](int i) {
                const auto at = static_cast<std::size_t>(i);
                Settlement settlement{memory, at};
                try {
                    const LoadedImage& image = loaded[at].emplace<LoadedImage>(
                        load_image(settings_.paths[i], reference_, minus(budgets[at], kept)));
                    settlement.held = held_bytes(image) + kept;
                } catch (const AnalysisError& error) {
                    loaded[at] = names_[i] + QStringLiteral(": ") + error.message();
                }
            });
        for (auto& slot : loaded) {
            if (LoadedImage* image = std::get_if<LoadedImage>(&slot)) {
                images_.push_back(std::move(*image));
            } else {
                errors_.append(std::get<QString>(slot));
            }
        }
    }

    std::vector<Plane> planes() const {
        std::vector<Plane> data;
        data.reserve(images_.size());
        for (const LoadedImage& image : images_) {
            data.push_back(image.data);
        }
        return data;
    }

    // The window given, or the one found on the images; absent, with every image named, when
    // the search found too little memory.
    std::optional<Rect> shared_window(const Profile& profile) {
        if (settings_.shared_rect) {
            // The window given is measured as it fits the reference image, and the run says so.
            const Rect& given = *settings_.shared_rect;
            const Rect fitted = given.clipped(images_.front().width(), images_.front().height());
            if (fitted != given) {
                window_given_ = given;
            }
            return fitted;
        }
        try {
            return auto_window_for_all(planes(), profile, threads_);
        } catch (const std::bad_alloc&) {
            for (const LoadedImage& image : images_) {
                errors_.append(image.name + QStringLiteral(": ") + too_large_to_measure(image).message());
            }
            return std::nullopt;
        }
    }

    void measure_all(const Profile& profile, const Rect& shared, int threads) {
        SharedAligner aligner(images_.front().data, shared);
        std::vector<std::variant<Metrics, QString>> measured(images_.size());
        ordered_for(
            static_cast<int>(images_.size()), threads,
            [&](int i) {
                check_cancel();
                report(i, images_[static_cast<std::size_t>(i)].name);
            },
            [&](int i) {
                const auto at = static_cast<std::size_t>(i);
                measured[at] = measure(images_[at], at == 0, profile, shared, aligner);
            });
        for (auto& slot : measured) {
            if (Metrics* m = std::get_if<Metrics>(&slot)) {
                metrics_.push_back(std::move(*m));
            } else {
                errors_.append(std::get<QString>(slot));
            }
        }
    }

    // The record of one image, or the entry that says why it could not be measured. The first
    // image is the reference of the alignment.
    std::variant<Metrics, QString> measure(const LoadedImage& image, bool first, const Profile& profile,
                                           const Rect& shared, SharedAligner& aligner) const {
        const auto override_log = settings_.as3_overrides.find(image.path);
        const bool manual = override_log != settings_.as3_overrides.end();
        const std::optional<QString> log =
            manual ? std::optional<QString>(override_log->second) : find_as3(image.path);
        const std::optional<double> quality = log ? read_median_quality_from(*log) : std::nullopt;
        try {
            const Plane& reference = images_.front().data;
            const auto own = settings_.per_image_rects.find(image.path);
            Rect rect = own != settings_.per_image_rects.end() ? own->second : shared;
            std::pair<int, int> shift{0, 0};
            const bool same_shape =
                image.data.width() == reference.width() && image.data.height() == reference.height();
            if (settings_.align && own == settings_.per_image_rects.end() && !first && same_shape) {
                const Aligned aligned = aligner.align(image.data);
                rect = aligned.window;
                shift = {aligned.dx, aligned.dy};
            }
            Metrics m = analyze(image, profile, rect, settings_.optics, quality);
            m.align_shift = shift;
            m.as3_path = log.value_or(QString());
            m.as3_manual = manual;
            return m;
        } catch (const AnalysisError& error) {
            return image.name + QStringLiteral(": ") + error.message();
        } catch (const std::bad_alloc&) {
            return image.name + QStringLiteral(": ") + too_large_to_measure(image).message();
        }
    }

    RunOutcome failed(const QString& head) const {
        RunOutcome outcome;
        outcome.status = RunOutcome::Status::Failed;
        outcome.failure = head + QStringLiteral("\n\n") + errors_.join(QLatin1Char('\n'));
        return outcome;
    }

    const RunSettings& settings_;
    const RunProgress& progress_;
    const std::atomic<bool>* cancel_;
    const RunPresence presence_;
    const int total_;
    int threads_;
    std::vector<Size> sizes_;
    QStringList names_;
    std::optional<int> reference_;
    std::vector<LoadedImage> images_;
    std::vector<Metrics> metrics_;
    QStringList errors_;
    std::optional<Rect> window_given_; ///< the window given, when it did not fit the reference image
};

// C++ gives no stack trace; the exception's type and message name the origin.
QString describe(const std::exception& error) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), &std::free);
    const QString type = QString::fromUtf8(status == 0 && name ? name.get() : typeid(error).name());
    return type + QStringLiteral(": ") + QString::fromUtf8(error.what());
}

} // namespace

QStringList run_warnings(const QString& quality_note, const std::vector<LoadedImage>& images,
                         const RunNotes& notes, const Rect& measured_window) {
    QStringList warnings;
    if (!quality_note.isEmpty()) {
        warnings.append(quality_note);
    }
    warnings.append(session_warnings(images));
    if (notes.window_given) {
        const Rect& given = *notes.window_given;
        warnings.append(t("warn.window_clipped", {{"x", given.x},
                                                  {"y", given.y},
                                                  {"size", given.size},
                                                  {"mx", measured_window.x},
                                                  {"my", measured_window.y},
                                                  {"msize", measured_window.size}}));
    }
    if (!notes.skipped.isEmpty()) {
        // The warnings are markup: a file name or reader message must not change it.
        QStringList escaped;
        for (const QString& entry : notes.skipped) {
            escaped.append(escape_markup(entry));
        }
        warnings.append(t("warn.skipped") + escaped.join(QStringLiteral(" · ")));
    }
    return warnings;
}

RunOutcome run_analysis(const RunSettings& settings, const RunProgress& progress,
                        const std::atomic<bool>* cancel) {
    QString description;
    try {
        return Run(settings, progress, cancel).execute();
    } catch (const Cancelled&) {
        return RunOutcome{};
    } catch (const std::exception& error) {
        description = describe(error);
    } catch (...) {
        description = QStringLiteral("unknown exception");
    }
    RunOutcome outcome;
    outcome.status = RunOutcome::Status::Failed;
    outcome.failure = t("dialog.unexpected") + QStringLiteral("\n\n") + description;
    return outcome;
}

} // namespace keenstack
