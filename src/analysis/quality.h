// SPDX-License-Identifier: MIT
#pragma once

// The absolute quality of an image on its own, and the run's note when none is good.

#include <array>
#include <span>
#include <vector>

#include <QString>

#include "analysis/core/lamp.h"
#include "analysis/core/metrics.h"

namespace keenstack {

/// How good one image is on its own, independent of the other versions of the run.
struct Quality {
    Lamp lamp = Lamp::Mid; ///< Ok, Mid, Low or Bad
    QString label;         ///< one-word grade in the current language
    QString text;          ///< explanation in the current language, rich text
    bool confident = true; ///< false without complete, plausible optics data

    bool operator==(const Quality&) const = default;
};

/// One step of a grading scale: values from `lowest` up get `lamp` and the text of `key`.
struct QualityBand {
    double lowest;
    Lamp lamp;
    const char* key;
};

/// Share of the aperture's theoretical resolution reached, in percent; from the best down.
inline constexpr std::array<QualityBand, 5> OPTIMUM_BANDS{{
    {85.0, Lamp::Ok, "quality.opt_excellent"},
    {70.0, Lamp::Ok, "quality.opt_good"},
    {55.0, Lamp::Mid, "quality.opt_medium"},
    {40.0, Lamp::Low, "quality.opt_weak"},
    {0.0, Lamp::Bad, "quality.opt_very_weak"},
}};

/// SNR in dB; from the cleanest down.
inline constexpr std::array<QualityBand, 5> SNR_BANDS{{
    {35.0, Lamp::Ok, "quality.noise_very_clean"},
    {28.0, Lamp::Ok, "quality.noise_clean"},
    {22.0, Lamp::Mid, "quality.noise_slight"},
    {16.0, Lamp::Low, "quality.noise_visible"},
    {0.0, Lamp::Bad, "quality.noise_heavy"},
}};

/// The absolute grade of one measured image, from its SNR and either the optics share
/// (optimum_percent with effective_arcsec) or, without optics, its MTF50. A planet run with
/// relative sharpness is graded on the noise alone.
Quality assess(const Metrics& metrics);

/// Writes every record's quality fields and returns the run note in the current language:
/// a warning when two or more images are all weak or all at best mediocre, else empty.
QString assess_all(std::vector<Metrics>& metrics);

namespace detail {

/// The first band whose lowest value `value` reaches; the last band for anything below all.
const QualityBand& _band(double value, std::span<const QualityBand> bands);

/// The worse of two lamps: the one that stands later in the order Ok, Mid, Low, Bad.
Lamp _worse(Lamp a, Lamp b);

} // namespace detail

} // namespace keenstack
