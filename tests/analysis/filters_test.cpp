// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/core/filters.h"

namespace keenstack {
namespace {

// Tests the plane filters of the analysis core: mirror indexing at borders, the separable Gaussian
// filter, the 3 × 3 convolution and the high-pass detail::_highpass. Planes are built with
// Plane::from_values(width, height, values), row-major, and read as out(x, y). The Gaussian is
// compared with weights computed independently in this file, for an impulse in the middle, an
// impulse at the edge and a constant plane. The last tests require the high-pass to equal the
// plane minus its Gaussian blur exactly, and a run on several threads to give the same bits as a
// run on one.
TEST(MirrorIndex, RepeatsTheEdgeSample) {
    // n = 3, samples a b c: … c b a | a b c | c b a | a …
    const int expected[] = {2, 1, 0, 0, 1, 2, 2, 1, 0, 0};
    // i from −3 to 6 covers one full mirrored copy on each side of the three samples. Adding 3
    // turns i into an index into expected.
    for (int i = -3; i <= 6; ++i) {
        EXPECT_EQ(detail::mirror_index(i, 3), expected[i + 3]) << i;
    }
    // With a single sample every index folds to 0, even −7 and 5, which lie several mirror periods
    // away.
    EXPECT_EQ(detail::mirror_index(-7, 1), 0);
    EXPECT_EQ(detail::mirror_index(5, 1), 0);
}

// Normalised 1-D Gaussian weights for radius ⌊4 · sigma + 0.5⌋, computed here independently.
std::vector<double> weights(double sigma) {
    // sigma 1 gives ⌊4.5⌋ = 4, so 9 taps. sigma 2 gives ⌊8.5⌋ = 8, so 17 taps.
    const int radius = static_cast<int>(std::floor(4.0 * sigma + 0.5));
    std::vector<double> w;
    double sum = 0.0;
    for (int x = -radius; x <= radius; ++x) {
        // Unnormalised exp(−x² / 2σ²). The division by the sum below makes the taps add up to 1,
        // so a flat plane keeps its level.
        w.push_back(std::exp(-x * x / (2.0 * sigma * sigma)));
        sum += w.back();
    }
    for (double& v : w) {
        v /= sum;
    }
    return w;
}

TEST(GaussianFilter, ImpulseInTheMiddleGivesTheSeparableKernel) {
    constexpr int size = 21;
    std::vector<float> values(size * size, 0.0f);
    // The impulse at (10, 10) leaves 10 samples of margin on every side, more than radius 4, so
    // border folding cannot reach the result.
    values[10 * size + 10] = 1.0f;
    const Plane out = gaussian_filter(Plane::from_values(size, size, values), 1.0);
    const std::vector<double> w = weights(1.0); // radius 4
    ASSERT_EQ(w.size(), 9u);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int dy = y - 10;
            const int dx = x - 10;
            // Separable filtering makes the 2-D answer the product of two 1-D taps. For example,
            // (12, 11) has dx = 2 and dy = 1, giving w[6] · w[5]. Beyond 4 in either direction the
            // answer is exactly 0.
            const double expected = std::abs(dx) <= 4 && std::abs(dy) <= 4 ? w[dx + 4] * w[dy + 4] : 0.0;
            // The plane stores floats, so 1e-7 allows for single-precision rounding of the
            // double-precision reference.
            EXPECT_NEAR(out(x, y), expected, 1e-7) << x << "," << y;
        }
    }
}

TEST(GaussianFilter, ImpulseAtTheEdgeFoldsBackOntoItself) {
    // One row: the column pass leaves it alone, and the row pass reads position −1 as position 0,
    // so out[x] = w(x) + w(x + 1).
    std::vector<float> values(12, 0.0f);
    values[0] = 1.0f;
    const Plane out = gaussian_filter(Plane::from_values(12, 1, values), 2.0);
    const std::vector<double> w = weights(2.0); // radius 8
    for (int x = 0; x < 12; ++x) {
        // For example, x = 0 gives w[8] + w[9], the centre tap plus the tap folded back from −1.
        // At x = 8 only w[16] remains, because −1 lies 9 taps away, beyond radius 8. Columns 9 to
        // 11 expect 0.
        const double expected = (x <= 8 ? w[x + 8] : 0.0) + (x + 1 <= 8 ? w[x + 9] : 0.0);
        EXPECT_NEAR(out(x, 0), expected, 1e-7) << x;
    }
}

TEST(GaussianFilter, KeepsAConstantPlane) {
    // sigma 1.6 gives radius ⌊6.9⌋ = 6, more than the width of 5, so taps fold back more than
    // once. The normalised weights must still return exactly 0.25 within float tolerance.
    const Plane out = gaussian_filter(Plane::from_values(5, 4, std::vector<float>(20, 0.25f)), 1.6);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_FLOAT_EQ(out(x, y), 0.25f);
        }
    }
}

TEST(Convolve3x3, ImpulseReproducesTheKernelUnflipped) {
    // An asymmetric kernel makes any rotation of its orientation visible.
    const Kernel3 kernel{{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}, {7.0, 8.0, 9.0}}};
    std::vector<float> values(25, 0.0f);
    values[2 * 5 + 2] = 1.0f;
    const std::vector<double> out = convolve3x3(Plane::from_values(5, 5, values), kernel);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            // At offset (dx, dy) from the impulse, the output equals kernel[dy + 1][dx + 1], the
            // orientation that true convolution gives. Correlation would show the kernel turned by
            // 180°.
            EXPECT_EQ(out[static_cast<std::size_t>((2 + dy) * 5 + 2 + dx)], kernel[dy + 1][dx + 1]);
        }
    }
    // Sample (0, 0) lies two steps from the impulse, beyond the reach of a 3 × 3 kernel.
    EXPECT_EQ(out[0], 0.0);
}

TEST(Convolve3x3, BorderSamplesAreRepeated) {
    // 2 × 2 plane a b / c d with a kernel of ones: the corner sees a four times, b and c twice, d once.
    const Kernel3 ones{{{1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}}};
    const std::vector<double> out =
        convolve3x3(Plane::from_values(2, 2, {1.0f, 10.0f, 100.0f, 1000.0f}), ones);
    // 4 · 1 + 2 · 10 + 2 · 100 + 1000 = 1224. These small integer sums are exact in double, so
    // EXPECT_EQ can compare them exactly.
    EXPECT_EQ(out[0], 4.0 + 20.0 + 200.0 + 1000.0);
    // The opposite corner repeats d four times, b and c twice each, and a once.
    EXPECT_EQ(out[3], 1.0 + 20.0 + 200.0 + 4000.0);
}

TEST(Highpass, IsThePlaneMinusItsBlurAndZeroWhenFlat) {
    std::vector<float> values(64);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // (i · 37) % 11 / 10 scatters values from 0 to 1, in steps of 0.1, over the plane.
        values[i] = static_cast<float>((i * 37) % 11) / 10.0f;
    }
    const Plane plane = Plane::from_values(8, 8, values);
    const Plane blurred = gaussian_filter(plane, 2.0);
    const Plane high = detail::_highpass(plane, 2.0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The comparison is exact, so _highpass must subtract the very blur that gaussian_filter
        // returns, sample by sample in float.
        EXPECT_EQ(high.data()[i], plane.data()[i] - blurred.data()[i]);
    }
    // No sigma is passed here. Whatever its width, the blur of a flat plane is the plane itself,
    // so the difference is zero up to rounding.
    const Plane flat = detail::_highpass(Plane::from_values(6, 7, std::vector<float>(42, 0.5f)));
    for (std::size_t i = 0; i < flat.size(); ++i) {
        EXPECT_NEAR(flat.data()[i], 0.0f, 1e-7f);
    }
}

// Bands of rows on several threads: each sample is made by the same sums as on one.
TEST(GaussianFilter, GivesTheSameBitsOnAnyNumberOfThreads) {
    // 97 × 211 cannot be split evenly into bands for 2 or 7 threads, so the bands have unequal
    // heights.
    std::vector<float> values(97 * 211);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Multiplying by a prime modulo 1013 gives values in [0, 1) with no repeating pattern
        // along a row.
        values[i] = static_cast<float>((i * 7919) % 1013) / 1013.0f;
    }
    const Plane plane = Plane::from_values(97, 211, values);
    const Plane blurred = gaussian_filter(plane, 1.6);
    const Plane high = detail::_highpass(plane, 1.6);
    for (const int threads : {2, 7}) {
        SCOPED_TRACE(threads);
        const Plane blurred_on = gaussian_filter(plane, 1.6, threads);
        const Plane high_on = detail::_highpass(plane, 1.6, threads);
        // memcmp demands identical bit patterns, which is stricter than a tolerance and also
        // catches differences in −0 or NaN payloads.
        EXPECT_EQ(std::memcmp(blurred.data(), blurred_on.data(), blurred.size() * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(high.data(), high_on.data(), high.size() * sizeof(float)), 0);
    }
}

} // namespace
} // namespace keenstack
