// SPDX-License-Identifier: MIT
#pragma once

// Lanczos resampling of grey images, for the report's thumbnails.

#include "analysis/core/display.h"

namespace keenstack {

/// Half-width of the Lanczos window in source pixels at scale 1: three lobes of the sinc.
inline constexpr int LANCZOS_LOBES = 3;

/// `image` resampled to width × height (each at least 1) with a separable Lanczos-3 filter. When
/// shrinking, the filter is widened by the scale factor so that it averages every source pixel it
/// covers instead of skipping some (no aliasing). Results are rounded to the nearest grey level and
/// clamped to 0 … 255. An empty image or size gives an empty image.
GreyImage lanczos_resize(const GreyImage& image, int width, int height);

} // namespace keenstack
