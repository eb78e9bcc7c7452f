// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <span>
#include <vector>

#include <QString>

#include "analysis/core/metrics.h"

namespace keenstack {

/// How good one image is on its own, independent of the other versions of the run.
struct Quality {
    QString lamp;          ///< "ok", "mid", "low" or "bad"
    QString label;         ///< one-word grade in the current language
    QString text;          ///< explanation in the current language, rich text
    bool confident = true; ///< false without complete, plausible optics data

    bool operator==(const Quality&) const = default;
};

/// One step of a grading scale: values from `lowest` up get `lamp` and the text of `key`.
struct QualityBand {
    double lowest;
    const char* lamp;
    const char* key;
};

/// Share of the aperture's theoretical resolution reached, in percent; from the best down.
inline constexpr std::array<QualityBand, 5> OPTIMUM_BANDS{{
    {85.0, "ok", "quality.opt_excellent"},
    {70.0, "ok", "quality.opt_good"},
    {55.0, "mid", "quality.opt_medium"},
    {40.0, "low", "quality.opt_weak"},
    {0.0, "bad", "quality.opt_very_weak"},
}};

/// SNR in dB; from the cleanest down.
inline constexpr std::array<QualityBand, 5> SNR_BANDS{{
    {35.0, "ok", "quality.noise_very_clean"},
    {28.0, "ok", "quality.noise_clean"},
    {22.0, "mid", "quality.noise_slight"},
    {16.0, "low", "quality.noise_visible"},
    {0.0, "bad", "quality.noise_heavy"},
}};

/// The absolute grade of one measured image, from its SNR and either the optics share
/// (optimum_percent with effective_arcsec) or, without optics, its MTF50. A planet run with
/// relative sharpness is graded on the noise alone.
Quality assess(const Metrics& metrics);

/// Writes every record's quality fields and returns the run note in the current language:
/// a warning when two or more images are all weak or all at best mediocre, else empty.
QString assess_all(std::vector<Metrics>& metrics);

namespace detail {

/// The lamps from the best to the worst.
inline constexpr std::array<const char*, 4> _ORDER{"ok", "mid", "low", "bad"};

struct LampLabel {
    const char* lamp;
    const char* key;
};

/// The grade label of each lamp.
inline constexpr std::array<LampLabel, 4> _LABELS{{
    {"ok", "quality.good"},
    {"mid", "quality.medium"},
    {"low", "quality.weak"},
    {"bad", "quality.very_weak"},
}};

/// The first band whose lowest value `value` reaches; the last band for anything below all.
const QualityBand& _band(double value, std::span<const QualityBand> bands);

/// The lamp that stands later in _ORDER.
QString _worse(const QString& a, const QString& b);

} // namespace detail

} // namespace keenstack
