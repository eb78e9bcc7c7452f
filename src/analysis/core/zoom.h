// SPDX-License-Identifier: MIT
#pragma once

// The engine's zoom rule for planes: spline orders 1 and 3, corner-aligned, borders repeated.

#include <functional>
#include <memory>

#include "analysis/core/plane.h"

namespace keenstack {

/// The engine's one zoom rule. Each axis gets nearbyint(size · factor) samples (ties to even, at
/// least 1); output index o samples the input at o · (in − 1) / (out − 1), so the first and last
/// samples of both grids coincide (coordinate 0 for a single output sample). Order 1 interpolates
/// linearly; order 3 evaluates a cubic B-spline whose coefficients are prefiltered so that it passes
/// through the samples. Samples beyond a border repeat the border sample. There is no low-pass before
/// reducing and no clamping of the result. Works in double, stores 32-bit floats.
/// Throws std::invalid_argument for another order or a factor that is not finite and positive,
/// std::length_error when the result would not fit a plane. An empty plane gives an empty plane.
Plane zoom(const Plane& plane, double factor, int order);

/// The linear zoom (order 1, the same samples as zoom) of a width × height plane that is never held
/// whole: row_of(y, out) writes input row y, `width` samples, into `out`. The output rows are made
/// in bands on up to `threads` threads, each band making the input rows it reads; so row_of runs on
/// several threads at once and may be asked for a row twice. Throws as zoom does; the plane must not
/// be empty.
Plane zoom_linear_from_rows(int width, int height, double factor, int threads,
                            const std::function<void(int, float*)>& row_of);

/// The same zoom fed one input row at a time, top to bottom, so that a zoomed copy can be made
/// while a plane is being built and each row is still in cache. Order 1 writes each output row as
/// soon as its input rows have arrived; order 3 needs whole columns and works at finish().
class RowZoom {
public:
    /// Throws as zoom does; the input must not be empty.
    RowZoom(int width, int height, double factor, int order);
    RowZoom(RowZoom&&) noexcept;
    RowZoom& operator=(RowZoom&&) noexcept;
    ~RowZoom();

    /// The next input row, `width` samples.
    void push(const float* row);
    /// The zoomed plane; every row must have been pushed.
    Plane finish() &&;

private:
    friend Plane zoom_linear_from_rows(int width, int height, double factor, int threads,
                                       const std::function<void(int, float*)>& row_of);
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace keenstack
