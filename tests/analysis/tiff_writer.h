// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "analysis/core/plane.h"

namespace keenstack::test {

/// Writes a plane of values 0 … 1 as an uncompressed 16-bit grey TIFF (one strip per row),
/// each value scaled to 0 … 65535, rounded with ties to even and clamped.
/// Throws std::runtime_error when the file cannot be written.
void write_gray16_tiff(const std::string& path, const Plane& plane);

} // namespace keenstack::test
