// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "analysis/core/lamp.h"
#include "analysis/core/metrics.h"

// The texts composed per image for the result table, its detail panels and the report, from the
// records alone, so that the window and the batch mode (which runs without a QApplication) agree.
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
