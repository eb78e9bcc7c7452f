// SPDX-License-Identifier: MIT
#pragma once

#include <complex>
#include <vector>

// 2-D discrete Fourier transforms in double precision, row-major, unnormalised forward and
// 1/(rows · cols) normalised inverse. Plans are made once per size and shared by all threads.
namespace keenstack {

using ComplexGrid = std::vector<std::complex<double>>;

/// Forward transform of a real rows × cols grid; the full complex result.
ComplexGrid fft2(const std::vector<double>& real, int rows, int cols);

/// Real part of the inverse transform of a rows × cols complex grid.
std::vector<double> ifft2_real(const ComplexGrid& spectrum, int rows, int cols);

/// Symmetric Hann window of length n: 0.5 − 0.5 · cos(2πk / (n − 1)); [1.0] for n = 1.
std::vector<double> hann_window(int n);

} // namespace keenstack
