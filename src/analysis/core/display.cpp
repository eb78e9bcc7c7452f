// SPDX-License-Identifier: MIT
#include "analysis/core/display.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "analysis/core/numeric.h"

namespace keenstack {

namespace {

// NaN fails both comparisons and ends as 0, like the loader's rule for non-finite samples.
float clip_unit(float value) {
    return value > 0.0F ? std::min(value, 1.0F) : 0.0F;
}

} // namespace

DisplayStretch display_bounds(const Plane& plane) {
    if (plane.empty()) {
        return {};
    }
    const std::size_t n = plane.size();
    const float* source = plane.data();
    // The percentiles are taken of this clipped copy, so out-of-range or NaN samples cannot pull
    // the bounds outside the 0 … 1 range that the grey levels cover.
    std::vector<float> clipped(n);
    for (std::size_t i = 0; i < n; ++i) {
        clipped[i] = clip_unit(source[i]);
    }
    const std::array<double, 2> qs{DISPLAY_LOW_PERCENT / 100.0, DISPLAY_HIGH_PERCENT / 100.0};
    const std::vector<double> bounds = quantiles(clipped, qs);
    const double spread = bounds[1] - bounds[0];
    // Example: bounds 0.1 and 0.6 give lo 0.1 and spread 0.5, so a value of 0.35 maps to 0.5 and
    // then to grey 127.
    return {bounds[0], spread, spread > DISPLAY_MIN_SPREAD};
}

GreyImage display_stretch(const Plane& plane) {
    if (plane.empty()) {
        return {};
    }
    // grey clips each sample again itself, so the source values go in unclipped and match what
    // display_bounds measured.
    const DisplayStretch stretch = display_bounds(plane);
    const std::size_t n = plane.size();
    const float* source = plane.data();
    GreyImage image{plane.width(), plane.height(), std::vector<std::uint8_t>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        image.bytes[i] = stretch.grey(source[i]);
    }
    return image;
}

} // namespace keenstack
