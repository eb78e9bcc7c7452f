// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

#include "analysis/core/filters.h"
#include "analysis/core/plane.h"

namespace keenstack {

/// Immerkær's kernel: cancels gradients, its response to white noise of σ has deviation 6σ.
inline constexpr Kernel3 _NOISE_KERNEL{{{1.0, -2.0, 1.0}, {-2.0, 4.0, -2.0}, {1.0, -2.0, 1.0}}};
/// Median of |response| for white Gaussian noise: 0.6745 · 6σ.
inline constexpr double _NOISE_NORM = 4.047;

/// A sampling judgement: short label, explanatory sentence, lamp key ("ok", "mid", "low").
struct SamplingVerdict {
    QString label;
    QString text;
    QString lamp;
    bool operator==(const SamplingVerdict&) const = default;
};

double measure_noise(const Plane& patch);
double background_level(const Plane& image);
double sampling_arcsec(double pixel_um, double focal_mm);
double dawes_limit(double aperture_mm);
SamplingVerdict sampling_verdict(double arcsec_per_pixel, std::optional<double> dawes_arcsec = std::nullopt);

namespace detail {
double _snr_db(const Plane& patch, double noise);
double _tonal_range(const Plane& patch);
} // namespace detail

} // namespace keenstack
