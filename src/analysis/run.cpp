// SPDX-License-Identifier: MIT
#include "analysis/run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <variant>

#include <cxxabi.h>

#include <QFileInfo>

#include "analysis/as3.h"
#include "analysis/core/memory.h"
#include "analysis/core/parallel.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "analysis/quality.h"
#include "analysis/relative.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

struct Cancelled {};

// Bytes a loaded image holds: its plane and a display copy of its own.
std::uint64_t held_bytes(const LoadedImage& image) {
    std::uint64_t held = image.data.size() * sizeof(float);
    if (image.preview && !image.preview->shares_storage_with(image.data)) {
        held += image.preview->size() * sizeof(float);
    }
    return held;
}

// The run's memory limit while several files load at once. Files are handed out in path order, and
// each reserves the bytes of its planes before it decodes anything; its budget is what the files
// before it leave, counting those still loading at their reservation. A file that finds memory
// tight waits until those have settled, so that it meets the budget of a run that loads one file
// after another.
class MemoryLedger {
public:
    MemoryLedger(std::uint64_t limit, std::size_t files) : limit_(limit), charges_(files, 0) {}

    /// The budget of file i, which reserves `planes` bytes until it settles.
    std::uint64_t reserve(std::size_t i, std::uint64_t planes) {
        std::unique_lock lock(mutex_);
        // Room for twice the planes leaves the decoding buffers of any sound file their share.
        settled_.wait(lock, [&] { return loading_ == 0 || left() / 2 >= planes; });
        const std::uint64_t budget = left();
        charges_[i] = planes;
        ++loading_;
        return budget;
    }

    /// File i holds `held` bytes from now on: its image, or nothing when it could not be loaded.
    void settle(std::size_t i, std::uint64_t held) {
        {
            const std::lock_guard lock(mutex_);
            charges_[i] = held;
            --loading_;
        }
        settled_.notify_all();
    }

private:
    std::uint64_t left() const {
        std::uint64_t charged = 0;
        for (const std::uint64_t charge : charges_) {
            charged += charge;
        }
        return limit_ > charged ? limit_ - charged : 0;
    }

    const std::uint64_t limit_;
    std::mutex mutex_;
    std::condition_variable settled_;
    std::vector<std::uint64_t> charges_; ///< per file: reserved while it loads, then held
    int loading_ = 0;
};

// Settles a file when its loading ends, whichever way: a file left reserved would stall the ones
// after it.
struct Settlement {
    MemoryLedger& ledger;
    std::size_t file;
    std::uint64_t held = 0;
    ~Settlement() { ledger.settle(file, held); }
};

// One aligner serves all images, which all start from the shared window: it keeps the reference's
// transform. It is made at its first use, by whichever thread comes first.
class SharedAligner {
public:
    SharedAligner(const Plane& reference, const Rect& shared) : reference_(reference), shared_(shared) {}

    // A failed alignment is not worth a message: the image is measured at the shared window. Only the
    // engine's own failure counts as such; running out of memory or a broken invariant ends the run.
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
        : settings_(settings), progress_(progress), cancel_(cancel),
          total_(static_cast<int>(settings.paths.size())),
          threads_(std::max(1, settings.threads.value_or(hardware_threads()))) {}

    RunOutcome execute() {
        const Profile& profile = get_profile(settings_.target);
        load_all();
        if (images_.empty()) {
            return failed(t("dialog.no_files_read"));
        }
        const Rect shared =
            settings_.shared_rect ? *settings_.shared_rect : auto_window_for_all(planes(), profile, threads_);
        measure_all(profile, shared);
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
        if (!outcome.quality_note.isEmpty()) {
            outcome.warnings.append(outcome.quality_note);
        }
        outcome.warnings.append(session_warnings(images_));
        if (!errors_.isEmpty()) {
            outcome.warnings.append(t("warn.skipped") + escaped_errors().join(QStringLiteral(" · ")));
        }
        report(total_, QString());
        outcome.result.metrics = std::move(metrics_);
        outcome.result.shared_rect = shared;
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

    // The smallest stored width is the drizzle reference; peeked before any pixels are decoded.
    static std::optional<int> reference_width(const std::vector<Size>& sizes) {
        std::optional<int> smallest;
        for (const auto& [width, height] : sizes) {
            if (width > 0 && (!smallest || width < *smallest)) {
                smallest = width;
            }
        }
        return smallest;
    }

    void load_all() {
        const auto count = static_cast<std::size_t>(total_);
        std::vector<Size> sizes;
        QStringList names;
        for (const QString& path : settings_.paths) {
            sizes.push_back(peek_size(path));
            names.append(QFileInfo(path).fileName());
        }
        const std::optional<int> reference = reference_width(sizes);
        MemoryLedger memory(settings_.memory_limit.value_or(available_memory()), count);
        std::vector<std::uint64_t> budgets(count);
        std::vector<std::variant<LoadedImage, QString>> loaded(count);
        ordered_for(
            total_, threads_,
            [&](int i) {
                check_cancel();
                report(i, names[i]);
                const auto at = static_cast<std::size_t>(i);
                budgets[at] = memory.reserve(at, image_bytes(settings_.paths[i], sizes[at], reference));
            },
            [&](int i) {
                const auto at = static_cast<std::size_t>(i);
                Settlement settlement{memory, at};
                try {
                    const LoadedImage& image = loaded[at].emplace<LoadedImage>(
                        load_image(settings_.paths[i], reference, budgets[at]));
                    settlement.held = held_bytes(image);
                } catch (const AnalysisError& error) {
                    loaded[at] = names[i] + QStringLiteral(": ") + error.message();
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

    void measure_all(const Profile& profile, const Rect& shared) {
        SharedAligner aligner(images_.front().data, shared);
        std::vector<std::variant<Metrics, QString>> measured(images_.size());
        ordered_for(
            static_cast<int>(images_.size()), threads_,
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
        const auto override_log = settings_.as3_overrides.find(image.path);
        const bool manual = override_log != settings_.as3_overrides.end();
        const std::optional<QString> log =
            manual ? std::optional<QString>(override_log->second) : find_as3(image.path);
        const std::optional<double> quality = log ? read_median_quality_from(*log) : std::nullopt;
        try {
            Metrics m = analyze(image, profile, rect, settings_.optics, quality);
            m.align_shift = shift;
            m.as3_path = log.value_or(QString());
            m.as3_manual = manual;
            return m;
        } catch (const AnalysisError& error) {
            return image.name + QStringLiteral(": ") + error.message();
        }
    }

    // The warnings are markup: a file name or reader message must not change it.
    QStringList escaped_errors() const {
        QStringList escaped;
        for (const QString& entry : errors_) {
            escaped.append(escape_markup(entry));
        }
        return escaped;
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
    const int total_;
    const int threads_;
    std::vector<LoadedImage> images_;
    std::vector<Metrics> metrics_;
    QStringList errors_;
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
