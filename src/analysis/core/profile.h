// SPDX-License-Identifier: MIT
#pragma once

// The targets a recording may show and the measuring profile of each.

#include <array>
#include <optional>
#include <utility>

#include <QString>

namespace keenstack {

/// The kinds of target a recording shows; each has its profile.
enum class Target { Sun, Moon, Planet };

/// Every target, in the order the user is offered them.
inline constexpr std::array<Target, 3> TARGETS{Target::Sun, Target::Moon, Target::Planet};

/// "sun", "moon" or "planet": the key that settings, the command line, JSON and text keys use.
QString target_key(Target target);

/// The target of a key; absent for any other text, so that a typo is caught where it is read.
std::optional<Target> target_from_key(const QString& key);

/// Where the automatic window goes: onto the region richest in detail, or centred on a planet's disc.
enum class WindowLocator { Detail, Disc };

/// How one kind of target is measured: where the window goes, how large it may be, and which
/// frequency band counts as detail. Bands are in bins of the 256-bin reference spectrum.
struct Profile {
    Target target = Target::Sun;
    QString label;
    std::pair<int, int> detail_band;
    int noise_band_start = 0;
    int window = 512;
    int min_window = 128;
    WindowLocator locate = WindowLocator::Detail;
    double max_window_fraction = 0.55;
    /// Sharpness is compared within the run in dB instead of by MTF50 (a disc has no absolute one).
    bool relative_sharpness = false;
    QString hint;
    QString description;
};

/// Bins of the reference spectrum: the radial spectrum of a 512 × 512 window.
inline constexpr int REFERENCE_BINS = 256;

/// A band bound on the reference scale converted to a spectrum of n bins: bound · n / 256 rounded
/// with ties to even and kept within 1 … n − 1; 0 for n ≤ 0.
int scale_band(int bound, int n);

} // namespace keenstack
