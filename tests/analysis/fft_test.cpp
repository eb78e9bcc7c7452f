// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/core/fft.h"

namespace keenstack {
namespace {

// Tests the two-dimensional real FFT pair rfft2 and irfft2, and hann_window, from the analysis
// core. rfft2 takes a row-major grid of rows × cols doubles and returns a ComplexGrid of rows ×
// half_columns(cols) values, also row-major. irfft2 takes that spectrum together with the original
// shape. The tests check one known spectrum, round trips on odd and even shapes, shape errors
// thrown as std::invalid_argument, bit-identical results when several threads call rfft2 at once,
// and the exact values of short Hann windows.
TEST(Rfft2, CosineLandsOnItsFrequency) {
    // cos(2π · 3x / 8) on 4 rows × 8 columns: half of the 32-sample energy at column 3 (its twin,
    // column 5, lies in the conjugate half that is not stored).
    constexpr int rows = 4;
    constexpr int cols = 8;
    std::vector<double> grid(rows * cols);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            // Every row holds the same cosine, so the whole spectrum lies in row 0. Three cycles
            // across 8 columns put it at column 3.
            grid[static_cast<std::size_t>(y * cols + x)] = std::cos(2.0 * std::numbers::pi * 3.0 * x / cols);
        }
    }
    const ComplexGrid f = rfft2(grid, rows, cols);
    // Only the stored half of the columns comes back, so the size is rows × half_columns(cols) and
    // not rows × cols.
    ASSERT_EQ(f.size(), static_cast<std::size_t>(rows * half_columns(cols)));
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < half_columns(cols); ++x) {
            // 16 = 32 samples × ½: the cosine's unit amplitude is split evenly between bins 3 and
            // 8 − 3. Its phase is zero, so the imaginary part is zero everywhere.
            const double expected = y == 0 && x == 3 ? 16.0 : 0.0;
            EXPECT_NEAR(f[static_cast<std::size_t>(y * half_columns(cols) + x)].real(), expected, 1e-12);
            EXPECT_NEAR(f[static_cast<std::size_t>(y * half_columns(cols) + x)].imag(), 0.0, 1e-12);
        }
    }
}

TEST(Rfft2, InverseRestoresTheGridForOddAndEvenSizes) {
    // 5 × 7 is odd in both directions and 6 × 8 is even in both, so the unpaired last column of
    // even widths and its absence for odd widths are both exercised.
    for (const auto& [rows, cols] : {std::pair{5, 7}, std::pair{6, 8}}) {
        std::vector<double> grid(static_cast<std::size_t>(rows * cols));
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // sin(i²) + 0.5 gives irregular data with a non-zero mean, so every bin is filled,
            // including the constant one.
            grid[i] = std::sin(static_cast<double>(i * i)) + 0.5;
        }
        const std::vector<double> back = irfft2(rfft2(grid, rows, cols), rows, cols);
        ASSERT_EQ(back.size(), grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            // A round trip within 1e-13 shows that irfft2 applies the 1 / (rows · cols) scaling
            // itself. Without it, every value would come back 35 or 48 times too large.
            EXPECT_NEAR(back[i], grid[i], 1e-13) << rows << " x " << cols;
        }
    }
}

TEST(Rfft2, RejectsAShapeThatDoesNotMatch) {
    // 12 values cannot fill 3 × 5 = 15. A zero shape is refused rather than yielding an empty
    // spectrum. 6 complex values do not match the spectrum size that irfft2 expects for 2 × 2.
    EXPECT_THROW(rfft2(std::vector<double>(12), 3, 5), std::invalid_argument);
    EXPECT_THROW(rfft2({}, 0, 0), std::invalid_argument);
    EXPECT_THROW(irfft2(ComplexGrid(6), 2, 2), std::invalid_argument);
}

TEST(Rfft2, ThreadsSharingThePlanCacheGetTheSerialResult) {
    // 48 × 40 = 1920 samples, read below as either 48 × 40 or 40 × 48.
    std::vector<double> grid(48 * 40);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        grid[i] = std::cos(0.37 * static_cast<double>(i));
    }
    const ComplexGrid serial = rfft2(grid, 48, 40);
    std::vector<ComplexGrid> results(4);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < results.size(); ++k) {
        // Two new sizes are planned while the others run.
        const int rows = k % 2 == 0 ? 48 : 40;
        threads.emplace_back([&, k, rows] {
            for (int repeat = 0; repeat < 20; ++repeat) {
                // Each thread writes only its own results[k], so the vector needs no lock. The 20
                // repeats widen the window in which the calls overlap.
                results[k] = rfft2(grid, rows, 48 * 40 / rows);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // ComplexGrid equality is exact, so the threaded runs must match the serial call bit for bit.
    EXPECT_EQ(results[0], serial);
    EXPECT_EQ(results[2], serial);
    // The odd-k result is checked against a serial call of its own shape, made after every thread
    // has joined.
    EXPECT_EQ(results[1], rfft2(grid, 40, 48));
}

TEST(HannWindow, SymmetricWithZeroEnds) {
    // The expected values fit 0.5 · (1 − cos(2πk / (N − 1))). For N = 5 and k = 1 this is 0.5 · (1
    // − cos(π/2)) = 0.5, and k = 2 gives the peak 1.
    const std::vector<double> w = hann_window(5);
    ASSERT_EQ(w.size(), 5u);
    const double expected[] = {0.0, 0.5, 1.0, 0.5, 0.0};
    for (std::size_t k = 0; k < w.size(); ++k) {
        EXPECT_NEAR(w[k], expected[k], 1e-15);
    }
    // For N = 1 the formula would divide by N − 1 = 0, so a one-point window must be exactly {1}.
    // A zero-length window is empty.
    EXPECT_EQ(hann_window(1), std::vector<double>{1.0});
    EXPECT_TRUE(hann_window(0).empty());
}

} // namespace
} // namespace keenstack
