// SPDX-License-Identifier: MIT
#include "analysis/run.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

#include <QFileInfo>

#include "analysis/as3.h"
#include "analysis/core/memory.h"
#include "analysis/core/window.h"
#include "analysis/profiles.h"
#include "analysis/quality.h"
#include "analysis/relative.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

struct Cancelled {};

class Run {
public:
    Run(const RunSettings& settings, const RunProgress& progress, const std::atomic<bool>* cancel)
        : settings_(settings), progress_(progress), cancel_(cancel),
          total_(static_cast<int>(settings.paths.size())) {}

    RunOutcome execute() {
        const Profile& profile = get_profile(settings_.profile_key);
        load_all();
        if (images_.empty()) {
            return failed(t("dialog.no_files_read"));
        }
        const Rect shared =
            settings_.shared_rect ? *settings_.shared_rect : auto_window_for_all(planes(), profile);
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
        const QString note = assess_all(metrics_);
        if (!note.isEmpty()) {
            outcome.warnings.append(note);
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
    std::optional<int> reference_width() const {
        std::optional<int> smallest;
        for (const QString& path : settings_.paths) {
            const int width = peek_size(path).first;
            if (width > 0 && (!smallest || width < *smallest)) {
                smallest = width;
            }
        }
        return smallest;
    }

    // What the images loaded so far leave of `limit`: a file beyond it is refused, not allocated.
    std::uint64_t memory_left(std::uint64_t limit) const {
        std::uint64_t held = 0;
        for (const LoadedImage& image : images_) {
            held += image.data.size() * sizeof(float);
            if (image.preview && !image.preview->shares_storage_with(image.data)) {
                held += image.preview->size() * sizeof(float);
            }
        }
        return limit > held ? limit - held : 0;
    }

    void load_all() {
        const std::optional<int> reference = reference_width();
        const std::uint64_t limit = settings_.memory_limit.value_or(available_memory());
        for (int i = 0; i < total_; ++i) {
            check_cancel();
            const QString& path = settings_.paths[i];
            const QString name = QFileInfo(path).fileName();
            report(i, name);
            try {
                images_.push_back(load_image(path, reference, memory_left(limit)));
            } catch (const AnalysisError& error) {
                errors_.append(name + QStringLiteral(": ") + error.message());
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
        const Plane& reference = images_.front().data;
        std::optional<WindowAligner> aligner; // made at its first use
        for (std::size_t i = 0; i < images_.size(); ++i) {
            check_cancel();
            const LoadedImage& image = images_[i];
            report(static_cast<int>(i), image.name);
            const auto own = settings_.per_image_rects.find(image.path);
            Rect rect = own != settings_.per_image_rects.end() ? own->second : shared;
            std::pair<int, int> shift{0, 0};
            const bool same_shape =
                image.data.width() == reference.width() && image.data.height() == reference.height();
            if (settings_.align && own == settings_.per_image_rects.end() && i > 0 && same_shape) {
                std::tie(rect, shift) = aligned(aligner, reference, image.data, shared);
            }
            const auto override_log = settings_.as3_overrides.find(image.path);
            const bool manual = override_log != settings_.as3_overrides.end();
            const std::optional<QString> log =
                manual ? std::optional<QString>(override_log->second) : find_as3(image.path);
            const std::optional<double> quality = log ? read_median_quality_from(*log) : std::nullopt;
            try {
                Metrics m = analyze(image, profile, rect, settings_.pixel_um, settings_.focal_mm,
                                    settings_.aperture_mm, quality);
                m.align_shift = shift;
                m.as3_path = log.value_or(QString());
                m.as3_manual = manual;
                metrics_.push_back(std::move(m));
            } catch (const AnalysisError& error) {
                errors_.append(image.name + QStringLiteral(": ") + error.message());
            }
        }
    }

    // A failed alignment is not worth a message: the image is measured at the shared window. Only the
    // engine's own failure counts as such; running out of memory or a broken invariant ends the run.
    // All aligned images start from that window, so one aligner keeps the reference's transform for all.
    static std::pair<Rect, std::pair<int, int>> aligned(std::optional<WindowAligner>& aligner,
                                                        const Plane& reference, const Plane& target,
                                                        const Rect& shared) {
        try {
            if (!aligner) {
                aligner.emplace(reference, shared);
            }
            return aligner->align(target);
        } catch (const AnalysisError&) {
            return {shared, {0, 0}};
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
