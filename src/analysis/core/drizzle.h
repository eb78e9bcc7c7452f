// SPDX-License-Identifier: MIT
#pragma once

// Drizzled stacks: how much larger than the run's native grid a stack was stored, told from its
// file name and its width against the smallest image of the run, and the reduction back.

#include <optional>
#include <utility>

#include <QString>

#include "analysis/core/plane.h"

namespace keenstack::detail {

/// The drizzle factor a file name announces, 0.0 for none.
double _name_drizzle_hint(const QString& file_name);

/// (factor, source) for a stored width against the run's reference width; (1.0, "") for no reduction.
std::pair<double, QString> _detect_drizzle(const QString& file_name, int width,
                                           std::optional<int> reference_width);

/// The plane reduced by a drizzle factor with a cubic spline; factors up to 1.000001 return the
/// plane itself.
Plane _downscale(const Plane& plane, double factor);

} // namespace keenstack::detail
