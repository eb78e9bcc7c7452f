// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <vector>

#include "analysis/core/plane.h"

// Image filters with the engine's edge rule: beyond a border the image is mirrored with the
// edge sample repeated (… c b a | a b c … x y z | z y x …).
namespace keenstack {

/// Separable Gaussian filter with standard deviation sigma along both axes; kernel radius
/// ⌊4 · sigma + 0.5⌋, weights normalised to sum 1. Columns are filtered first, then rows;
/// each pass sums in double and stores 32-bit floats. Made in bands of rows on up to `threads`
/// threads, with the same result for any count.
Plane gaussian_filter(const Plane& plane, double sigma, int threads = 1);

using Kernel3 = std::array<std::array<double, 3>, 3>;

/// 2-D convolution of the plane, taken as 64-bit floats, with a 3 × 3 kernel; row-major result
/// of the plane's size.
std::vector<double> convolve3x3(const Plane& plane, const Kernel3& kernel);

namespace detail {

/// The plane minus its Gaussian blur, in 32-bit floats, on up to `threads` threads as gaussian_filter.
Plane _highpass(const Plane& plane, double sigma = 1.6, int threads = 1);

/// Index of a sample beyond a border under the mirrored edge rule; n ≥ 1.
int mirror_index(int i, int n);

} // namespace detail

} // namespace keenstack
