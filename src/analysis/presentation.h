// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include <QStringList>

#include "analysis/core/image.h"
#include "analysis/core/lamp.h"
#include "analysis/core/measures.h"
#include "analysis/core/metrics.h"
#include "analysis/core/profile.h"
#include "analysis/run.h"

// A finished run as the window and the exports show it, and the texts composed per image for the
// result table, its detail panels and the report, from the records alone, so that the window and
// the batch mode (which runs without a QApplication) agree.
namespace keenstack {

/// One raw value of an image's detail panel.
struct DetailEntry {
    QString title;
    QString value;
    QString note;
    std::optional<Lamp> lamp; ///< Ok, Mid, Low or Bad; absent where a rating makes no sense
    QString tip;              ///< explanation behind the panel's (i) symbol, rich text

    bool operator==(const DetailEntry&) const = default;
};

/// The run's best values, on which the table colours its numbers.
struct BestValues {
    double mtf50 = 0.0;        ///< largest MTF50
    double sharpness_db = 0.0; ///< largest relative sharpness among the records with one, else 0
    double noise = 0.0;        ///< smallest noise floor above 0, else 0

    bool operator==(const BestValues&) const = default;
};

/// A finished run with what every view and export derives from it as a whole, composed once.
struct RunView {
    Target target = Target::Sun;
    Optics optics;                   ///< what the records' optics fields were computed with
    std::vector<LoadedImage> images; ///< every loaded image, measured or not
    std::vector<Metrics> metrics;
    QString winner_reason;
    Rect shared_rect;              ///< the window of all images without one of their own
    QStringList warnings;          ///< rich text; the quality note among them when there is one
    QString quality_note;          ///< the evaluation's note on the run, empty when none
    RunNotes notes;                ///< what the warnings were made of
    double detail_reference = 0.0; ///< the largest detail energy of the run
    BestValues bests;
    bool relative = false; ///< sharpness compared in dB within the run (planets)
    QString conclusion;    ///< chart_conclusion of the records
};

/// The view of a run measured with `measured`; the records stay as the run left them.
RunView present(RunOutcome outcome, const RunSettings& measured);

/// The same run told in the current language, without measuring again: verdicts, the winner's
/// reason, the quality texts, the warnings and the chart's conclusion made anew from the measured
/// values, as a run in that language gives them.
RunView retold(RunView run);

/// The same run for new optics, without measuring again: every record's optics fields and absolute
/// quality anew, and the evaluation's new note in place of the old one among the warnings (the run's
/// own warnings keep their order).
RunView with_optics(RunView run, const Optics& optics);

/// A stacking log's quality as shown: `digits` decimals, or six significant digits in the shortest
/// form (with an exponent where needed) when those decimals would show more digits than six; "—"
/// when absent. The record keeps the value in full.
QString as3_text(std::optional<double> quality, int digits);

/// The row subtitle: an optional drizzle note, then bit depth and colour kind ("16 bit · RGB").
QString subtitle_for(const Metrics& metrics);

/// The raw-value entries of the image's detail panel, in the panel's order.
std::vector<DetailEntry> extras_for(const Metrics& metrics);

/// The largest detail energy of the run; 0.0 for an empty run.
double detail_reference(const std::vector<Metrics>& metrics);

/// The image's detail energy as a share of `reference` (1.0 for the richest image); 0.0 when the
/// reference is not positive.
double relative_detail(const Metrics& metrics, double reference);

/// The run's best values; absent for an empty run.
std::optional<BestValues> best_values(const std::vector<Metrics>& metrics);

/// The one sentence that judges an image on its own (rich text): how close it comes to the
/// aperture's limit when the optics allow it to be said. `standalone` (no other image to compare
/// with) asks for a hint instead of an empty text where nothing can be said.
QString absolute_note(const Metrics& metrics, bool standalone);

/// What the chart shows, in one rich-text sentence: which image holds detail longest and by how
/// much, or that the curves hardly differ; empty for fewer than two records.
QString chart_conclusion(const std::vector<Metrics>& metrics);

} // namespace keenstack
