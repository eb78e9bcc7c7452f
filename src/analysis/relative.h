// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "analysis/core/metrics.h"

// Sharpness of planet runs relative to the run itself. A planet's smooth, limb-darkened disc
// does not follow the power law that the whitened curve divides out, so each version's
// energy in a usable band is compared with the run's median instead: the target's own
// spectrum is common to all versions and cancels in the ratio.
namespace keenstack {

/// Sets `sharpness_db` (−20 … +20 dB, 0 = the run's median) for every record whose spectrum has
/// at least 24 entries; those records lose their MTF50-based curve and optics values. Returns
/// false, with `sharpness_db` absent everywhere, when no comparison can be made.
bool apply_relative_sharpness(std::vector<Metrics>& records);

/// The comparison band [lo, hi) in bins: the upper half of the range where the run's median
/// spectrum stands 20 dB above its own tail. (0, 0) when no band can be found.
std::pair<int, int> usable_band(const std::vector<std::vector<double>>& spectra);

namespace detail {

/// The spectral floor, raised to the level the pixel noise `sigma` implies, so that strong
/// grain does not count as detail.
double _floor_for(const std::vector<double>& spectrum, double sigma = 0.0);

/// The spectrum without its floor, smoothed over five bins.
std::vector<double> _clean(const std::vector<double>& spectrum, double sigma = 0.0);

/// Band energies to dB against their median, centred so the median record is 0 dB and limited
/// to ±20 dB. Absent when the median energy is not positive.
std::optional<std::vector<double>> energy_db(const std::vector<double>& energies);

} // namespace detail

} // namespace keenstack
