// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <utility>

#include <QString>

namespace keenstack {

/// How one kind of target is measured: where the window goes, how large it may be, and which
/// frequency band counts as detail. Bands are in bins of the 256-bin reference spectrum.
struct Profile {
    QString key;
    QString label;
    std::pair<int, int> detail_band;
    int noise_band_start = 0;
    int window = 512;
    int min_window = 128;
    QString locate = QStringLiteral("detail");
    double max_window_fraction = 0.55;
    QString hint;
    QString description;
};

/// Bins of the reference spectrum: the radial spectrum of a 512 × 512 window.
inline constexpr int REFERENCE_BINS = 256;

extern const std::array<Profile, 3> PROFILES;      ///< sun, moon, planet
extern const std::array<QString, 3> PROFILE_ORDER; ///< the order the user is offered them
extern const QString DEFAULT_PROFILE;              ///< "sun"

/// The profile of `key`; any other key gives the Sun profile.
const Profile& get_profile(const QString& key);

/// A band bound on the reference scale converted to a spectrum of n bins: bound · n / 256 rounded
/// with ties to even and kept within 1 … n − 1; 0 for n ≤ 0.
int scale_band(int bound, int n);

} // namespace keenstack
