// SPDX-License-Identifier: MIT
#pragma once

#include <complex>
#include <vector>

// 2-D discrete Fourier transforms of real grids in double precision, row-major, with an
// unnormalised forward and a 1/(rows · cols) normalised inverse. Plans are made once per size
// and shared by all threads.
namespace keenstack {

using ComplexGrid = std::vector<std::complex<double>>;

/// Columns of the half spectrum of a real grid: the other half are the complex conjugates.
inline int half_columns(int cols) {
    return cols / 2 + 1;
}

/// Forward transform of a real rows × cols grid: the rows × half_columns(cols) half spectrum.
ComplexGrid rfft2(const std::vector<double>& real, int rows, int cols);

/// The real rows × cols grid whose half spectrum (as rfft2 gives it) is `half`.
std::vector<double> irfft2(const ComplexGrid& half, int rows, int cols);

/// Makes the plans of both directions for rows × cols, so that a run can have them made while
/// memory is plentiful. Throws std::bad_alloc when there is too little memory to plan.
void prepare_transforms(int rows, int cols);

/// Symmetric Hann window of length n: 0.5 − 0.5 · cos(2πk / (n − 1)); [1.0] for n = 1.
std::vector<double> hann_window(int n);

} // namespace keenstack
