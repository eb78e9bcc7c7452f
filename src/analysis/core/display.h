// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/core/plane.h"

// How a luminance plane is shown: the one stretch behind the image view, every thumbnail of the
// window and the report's thumbnails, so that all of them show an image alike.
namespace keenstack {

/// An 8-bit grey picture: width × height bytes, row-major, one byte per pixel and no row padding.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    bool empty() const noexcept { return bytes.empty(); }
    bool operator==(const GreyImage&) const = default;
};

/// Percentiles (0 … 100) between which the display stretch spreads the grey levels.
inline constexpr double DISPLAY_LOW_PERCENT = 0.2;
inline constexpr double DISPLAY_HIGH_PERCENT = 99.8;
/// A percentile spread at or below this counts as a constant image, which is not stretched.
inline constexpr double DISPLAY_MIN_SPREAD = 1e-6;

/// Where the display stretch of one plane puts black and white, so that other planes (the native
/// plane behind a display copy) are shown with the very same grey levels.
struct DisplayStretch {
    double lo = 0.0;
    double spread = 1.0;
    bool stretched = false; ///< false for a constant plane, whose clipped values are shown as they are

    /// The grey level of one value: clipped to 0 … 1 (NaN as 0), stretched, · 255 cut toward zero.
    std::uint8_t grey(float value) const noexcept {
        double v = value > 0.0F ? std::min(static_cast<double>(value), 1.0) : 0.0;
        if (stretched) {
            v = std::clamp((v - lo) / spread, 0.0, 1.0);
        }
        // Truncation toward zero: only a value of exactly 1 reaches 255.
        return static_cast<std::uint8_t>(v * 255.0);
    }
    bool operator==(const DisplayStretch&) const = default;
};

/// The stretch of a plane: the 0.2 and 99.8 percentiles of its clipped values (linear
/// interpolation); not stretched when they lie at most 1e-6 apart or the plane is empty.
DisplayStretch display_bounds(const Plane& plane);

/// The plane as grey bytes: values clipped to 0 … 1 (NaN as 0), the 0.2 and 99.8 percentiles of
/// the clipped values (linear interpolation) stretched to 0 … 1 and clipped again, then · 255 cut
/// toward zero. A constant plane keeps its clipped values. An empty plane gives an empty picture.
GreyImage display_stretch(const Plane& plane);

} // namespace keenstack
