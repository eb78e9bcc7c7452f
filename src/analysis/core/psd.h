// SPDX-License-Identifier: MIT
#pragma once

// Radial power spectra, their noise floor and the sharpness curves and MTF50 taken from them.

#include <vector>

#include "analysis/core/plane.h"

namespace keenstack {

/// Radial power spectrum of a patch: entry i is the mean power at integer radius i + 1,
/// freq[i] = (i + 1) / (2 · (n // 2)) cycles per pixel.
struct RadialSpectrum {
    std::vector<double> psd;
    std::vector<double> freq;
};

RadialSpectrum radial_psd(const Plane& patch);

/// Noise floor: median of the top 12 % of the spectrum; 0.0 below 12 entries.
double spectral_floor(const std::vector<double>& spectrum);

/// Spectrum minus floor, never negative.
std::vector<double> signal_psd(const std::vector<double>& spectrum, double floor);

/// The floor-free amplitude divided by the target's power-law fall-off fitted in a low band,
/// scaled so that band lies near 1.
std::vector<double> whitened_curve(const std::vector<double>& spectrum, const std::vector<double>& freq,
                                   double floor = 0.0);

/// MTF50 in cycles per pixel, 0.0 … 0.5; 0.0 when not measurable.
double mtf50_from_psd(const std::vector<double>& spectrum, const std::vector<double>& freq,
                      double floor = 0.0);

/// mtf50_from_psd of the spectrum whose whitened_curve is `curve`, for a caller that keeps the curve.
double mtf50_from_curve(const std::vector<double>& curve, const std::vector<double>& freq);

/// Bin, on the 256-bin reference scale, where the smoothed spectrum sinks to twice the floor; 0 = none.
int noise_plateau_bin(const std::vector<double>& spectrum, double floor);

namespace detail {

/// Moving average over k neighbours with zeros outside; unchanged when shorter than k or k < 2.
std::vector<double> _smooth(const std::vector<double>& a, int k = 5);

/// The crossing of one half on a whitened curve, searched from `start`, interpolated linearly.
double mtf50_crossing(const std::vector<double>& curve, const std::vector<double>& freq, int start);

} // namespace detail

} // namespace keenstack
