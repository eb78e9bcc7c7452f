// SPDX-License-Identifier: MIT
#include "ui/comparison.h"

#include "base/paths.h"

#include <algorithm>

namespace keenstack::ui {

namespace {

/// The TIFF files directly inside `folder`, by name in code-point order.
QStringList tiffs_in(const QString& folder) {
    // A folder that cannot be listed yields no files rather than an error.
    QStringList names = files_in_folder(folder).value_or(QStringList());
    names.removeIf([](const QString& name) { return !is_tiff_name(name); });
    // QString's operator< compares UTF-16 code units, not the locale's collation.
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& name : names) {
        // Avoids a doubled separator: "/data/" and "/data" both give "/data/a.tif" for "a.tif".
        paths.append(folder.endsWith(u'/') ? folder + name : folder + u'/' + name);
    }
    return paths;
}

} // namespace

bool is_tiff_name(const QString& path) {
    const QString lower = path.toLower();
    return lower.endsWith(QLatin1String(".tif")) || lower.endsWith(QLatin1String(".tiff"));
}

Dropped sort_dropped(const QStringList& local_paths) {
    Dropped dropped;
    for (const QString& path : local_paths) {
        // Empty entries are skipped.
        if (path.isEmpty()) {
            continue;
        }
        // The log test comes first, so any path ending in ".as3", in any case, counts as a log.
        if (path.toLower().endsWith(QLatin1String(".as3"))) {
            dropped.logs.append(path);
        } else if (const std::optional<struct stat> status = path_status(path);
                   status && S_ISDIR(status->st_mode)) {
            // Only files directly in the folder, already filtered and sorted by tiffs_in, are
            // appended; subfolders are not searched.
            dropped.tiffs += tiffs_in(path);
        } else if (is_tiff_name(path)) {
            dropped.tiffs.append(path);
        }
    }
    return dropped;
}

bool add_paths(Comparison& comparison, const QStringList& paths) {
    QStringList added;
    for (const QString& path : paths) {
        // Compared as exact text against the paths present before this call.
        if (!comparison.paths.contains(path)) {
            added.append(path);
        }
    }
    comparison.paths += added;
    return !added.isEmpty();
}

void remove_image(Comparison& comparison, const QString& path) {
    comparison.paths.removeAll(path);
    comparison.per_image_rects.erase(path);
    comparison.as3_overrides.erase(path);
    // Keeps the selection in range: with two images left and selected 2, it becomes 1; with none
    // left, min gives −1 and max lifts it to 0.
    comparison.selected =
        std::max(0, std::min(comparison.selected, static_cast<int>(comparison.paths.size()) - 1));
}

void remove_all(Comparison& comparison) {
    // std::as_const keeps the range-for from detaching the implicitly shared list.
    for (const QString& path : std::as_const(comparison.paths)) {
        comparison.per_image_rects.erase(path);
        comparison.as3_overrides.erase(path);
    }
    comparison.paths.clear();
    comparison.selected = 0;
}

void draw_window(Comparison& comparison, const Rect& rect, const std::optional<QString>& only_for) {
    if (only_for) {
        // A per-image window leaves the shared one and the other images' windows untouched.
        comparison.per_image_rects[*only_for] = rect;
    } else {
        comparison.shared_rect = rect;
        comparison.per_image_rects.clear();
    }
    // Either way the window now counts as drawn, so change_target will keep it.
    comparison.rect_is_auto = false;
}

void reset_windows(Comparison& comparison) {
    comparison.shared_rect.reset();
    comparison.per_image_rects.clear();
    comparison.rect_is_auto = true;
}

bool change_target(Comparison& comparison, Target target) {
    if (target == comparison.target) {
        return false;
    }
    comparison.target = target;
    // Only a found window is dropped, so the next run searches it anew for the new target.
    if (comparison.rect_is_auto) {
        comparison.shared_rect.reset();
    }
    return true;
}

bool optics_complete(const Comparison& comparison) {
    const Optics usable = usable_optics(comparison.optics);
    // Each of the three must survive usable_optics; a field the user filled but that is not usable
    // counts as missing.
    return usable.pixel_um && usable.focal_mm && usable.aperture_mm;
}

RunSettings run_settings(const Comparison& comparison) {
    RunSettings settings;
    settings.paths = comparison.paths;
    settings.target = comparison.target;
    settings.shared_rect = comparison.shared_rect;
    settings.per_image_rects = comparison.per_image_rects;
    settings.optics = usable_optics(comparison.optics);
    settings.align = comparison.align;
    settings.as3_overrides = comparison.as3_overrides;
    return settings;
}

void take_run(Comparison& comparison, const RunSettings& measured, const RunView& run, bool superseded) {
    // Matching window and target mean the user changed neither since the run began, so the run's
    // found window may replace the current one.
    if (comparison.shared_rect == measured.shared_rect && comparison.target == measured.target) {
        comparison.shared_rect = run.shared_rect;
    }
    if (!superseded) {
        // The measured records, in their order, become the file list; files without a record leave
        // the comparison.
        comparison.paths.clear();
        for (const Metrics& record : run.metrics) {
            comparison.paths.append(record.path);
        }
    }
    comparison.selected =
        std::clamp(comparison.selected, 0, std::max(0, static_cast<int>(run.metrics.size()) - 1));
}

} // namespace keenstack::ui
