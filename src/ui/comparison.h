// SPDX-License-Identifier: MIT
#pragma once

// What the user has put together to compare, as a plain record, and the rules of every action on
// it. The window applies them and starts a run when they say the measurements no longer hold.

#include <QString>
#include <QStringList>

#include <map>
#include <optional>

#include "analysis/core/image.h"
#include "analysis/core/measures.h"
#include "analysis/core/profile.h"
#include "analysis/presentation.h"
#include "analysis/profiles.h"
#include "analysis/run.h"

namespace keenstack::ui {

struct Comparison {
    QStringList paths; ///< the files, in comparison order
    Target target = DEFAULT_TARGET;
    Optics optics; ///< as the header's fields hold them; a run gets the usable ones
    bool align = true;
    std::optional<Rect> shared_rect; ///< absent: the next run finds it
    bool rect_is_auto = true;        ///< the shared window was found, not drawn
    std::map<QString, Rect> per_image_rects;
    std::map<QString, QString> as3_overrides; ///< stacking logs assigned by hand, by image path
    int selected = 0;                         ///< position in the shown run's records

    bool operator==(const Comparison&) const = default;
};

/// The files of a drop, sorted: TIFF files (a folder gives those directly inside it, by name in
/// code-point order) and stacking logs, each in the order dropped; anything else is left out.
struct Dropped {
    QStringList tiffs;
    QStringList logs;
};
Dropped sort_dropped(const QStringList& local_paths);

/// Whether a name ends in ".tif" or ".tiff", in any case.
bool is_tiff_name(const QString& path);

/// Appends the paths not in the comparison yet, compared as exact text; true when any was new.
bool add_paths(Comparison& comparison, const QStringList& paths);

/// Takes one image out: every occurrence of its path, its own window and stacking log. The
/// selection stays within what is left; the shared window stays as it is.
void remove_image(Comparison& comparison, const QString& path);

/// Takes every image out at once, with their own windows and stacking logs.
void remove_all(Comparison& comparison);

/// A window the user drew: for the image at `only_for` alone, or shared by all, which drops the
/// images' own windows.
void draw_window(Comparison& comparison, const Rect& rect, const std::optional<QString>& only_for);

/// Back to the window that the next run finds.
void reset_windows(Comparison& comparison);

/// A new target; a found window is searched anew for it, a drawn one stays. False when the target
/// is the current one, which leaves everything as it was.
bool change_target(Comparison& comparison, Target target);

/// All three optics values are given and usable (`_optics_complete`): the program can then judge
/// an image on its own, not only against the others.
bool optics_complete(const Comparison& comparison);

/// What a run of the comparison measures: a copy of every input, the optics the fields give.
RunSettings run_settings(const Comparison& comparison);

/// Takes over what a finished run found. The window it searched becomes the shared window unless
/// the user has set or cleared it since (the window or the target differs from `measured`). The
/// files that could not be measured leave the comparison, unless a newer request waits
/// (`superseded`), whose files are the user's latest. The selection stays within the records.
void take_run(Comparison& comparison, const RunSettings& measured, const RunView& run, bool superseded);

} // namespace keenstack::ui
