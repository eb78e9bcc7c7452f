// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/core/zoom.h"

namespace keenstack {
namespace {

// Calls value once per pixel, row by row, and narrows each double to float. finish is called on
// the moved writer, so the writer cannot be used after the return.
Plane make_plane(int width, int height, const std::function<double(int, int)>& value) {
    PlaneWriter writer(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            writer.row(y)[x] = static_cast<float>(value(x, y));
        }
    }
    return std::move(writer).finish();
}

/// Irregular values: a spline that merely smooths them cannot pass through them.
Plane rough_plane(int width, int height) {
    // The values cycle through 53 levels as x steps by 37 and y by 91, shifted down by 0.25 so
    // that some are negative. For example, (1, 0) gives 37/53 − 0.25 ≈ 0.448 and (0, 1) gives
    // 38/53 − 0.25 ≈ 0.467.
    return make_plane(width, height, [](int x, int y) { return ((x * 37 + y * 91) % 53) / 53.0 - 0.25; });
}

// One case of the size check: the input size, the zoom factor, and the width and height the zoom
// is expected to give for them.
struct SizeCase {
    int width;
    int height;
    double factor;
    int out_width;
    int out_height;
};

class ZoomSize : public ::testing::TestWithParam<SizeCase> {};

// Both orders are held to the same expected size, so the rounding of the output size cannot depend
// on the interpolation order. The plane is constant because only its size matters here.
TEST_P(ZoomSize, RoundsEachSideWithTiesToEven) {
    const SizeCase c = GetParam();
    for (const int order : {1, 3}) {
        const Plane out = zoom(make_plane(c.width, c.height, [](int, int) { return 0.5; }), c.factor, order);
        EXPECT_EQ(out.width(), c.out_width) << "order " << order;
        EXPECT_EQ(out.height(), c.out_height) << "order " << order;
    }
}

// In the last three cases, 1500 · (1/1.5) and 45 · (1/1.5) land on 1000 and 30. 10 · 0.01 = 0.1 is
// raised to one sample on each side. 20 · 65/33 ≈ 39.4 rounds down to 39.
INSTANTIATE_TEST_SUITE_P(Sizes, ZoomSize,
                         ::testing::Values(SizeCase{2001, 40, 0.5, 1000, 20}, // 1000.5 → 1000
                                           SizeCase{2003, 5, 0.5, 1002, 2},   // 1001.5 → 1002, 2.5 → 2
                                           SizeCase{7, 1, 0.5, 4, 1},         // 3.5 → 4, 0.5 → 0 → 1
                                           SizeCase{1500, 45, 1.0 / 1.5, 1000, 30},
                                           SizeCase{10, 10, 0.01, 1, 1},
                                           SizeCase{33, 20, 65.0 / 33.0, 65, 39}));

// At factor 1 both orders must give back bit-identical samples, compared with ==. Any resampling
// at that factor, even one that changes only the last bit of a float, fails here.
TEST(Zoom, FactorOneReturnsTheSamples) {
    const Plane plane = rough_plane(37, 23);
    for (const int order : {1, 3}) {
        const Plane out = zoom(plane, 1.0, order);
        ASSERT_EQ(out.size(), plane.size());
        for (int y = 0; y < plane.height(); ++y) {
            for (int x = 0; x < plane.width(); ++x) {
                ASSERT_EQ(out(x, y), plane(x, y)) << "order " << order << " at " << x << "," << y;
            }
        }
    }
}

TEST(Zoom, CubicSplinePassesThroughTheSamplesWhenEnlarging) {
    // 33 → 65 samples: every second output sample lies on an input sample.
    const Plane plane = rough_plane(33, 33);
    // 33 · 65/33 gives 65 samples. The output step is (33 − 1) / (65 − 1) = 0.5 of an input
    // sample, so output 2x lies on input x and output 11 lies halfway between inputs 5 and 6.
    const Plane out = zoom(plane, 65.0 / 33.0, 3);
    ASSERT_EQ(out.width(), 65);
    for (int y = 0; y < 33; ++y) {
        for (int x = 0; x < 33; ++x) {
            ASSERT_FLOAT_EQ(out(2 * x, 2 * y), plane(x, y)) << x << "," << y;
        }
    }
    // Between the samples it is no linear interpolation of them.
    EXPECT_GT(std::abs(out(11, 10) - 0.5F * (plane(5, 5) + plane(6, 5))), 1e-3F);
}

// A plane that is linear in x and y: each step to the right adds 0.01 and each step down adds
// 0.02.
TEST(Zoom, LinearRampStaysLinear) {
    const auto ramp = [](double x, double y) { return 0.01 * x + 0.02 * y; };
    const Plane plane = make_plane(50, 40, ramp);
    for (const int order : {1, 3}) {
        // The repeated border bends the cubic spline near the edges; that bend has died away
        // eight samples in.
        const double margin = order == 3 ? 8.0 : 0.0;
        // At 0.37, the width 50 · 0.37 = 18.5 rounds to even 18 and the height 40 · 0.37 = 14.8
        // rounds to 15. The steps are then 49/17 ≈ 2.88 and 39/14 ≈ 2.79 input samples.
        const Plane out = zoom(plane, 0.37, order);
        const double step_x = 49.0 / (out.width() - 1);
        const double step_y = 39.0 / (out.height() - 1);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const double at_x = x * step_x;
                const double at_y = y * step_y;
                // Only outputs at least margin input samples from every edge are checked. With the
                // linear order the margin is 0, so every output is checked. The 1e-6 tolerance
                // covers the float storage of values up to about 1.27.
                if (std::min({at_x, at_y, 49.0 - at_x, 39.0 - at_y}) >= margin) {
                    ASSERT_NEAR(out(x, y), ramp(at_x, at_y), 1e-6) << "order " << order;
                }
            }
        }
    }
}

// Both orders, at a shrinking and an enlarging factor, must give back 0.625 up to float equality.
// An interpolation whose weights gain or lose anything would show it here.
TEST(Zoom, ConstantStaysConstant) {
    const Plane plane = make_plane(41, 29, [](int, int) { return 0.625; });
    for (const int order : {1, 3}) {
        for (const double factor : {0.3, 1.7}) {
            const Plane out = zoom(plane, factor, order);
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_FLOAT_EQ(out.data()[i], 0.625F) << "order " << order << ", factor " << factor;
            }
        }
    }
}

/// The cubic interpolating spline of a line continued by its border samples far beyond both ends,
/// solved directly as a tridiagonal system (c[i−1] + 4 c[i] + c[i+1]) / 6 = s[i] and evaluated at x.
std::vector<double> reference_spline(const std::vector<double>& line, const std::vector<double>& at) {
    // The border samples are repeated 200 times on each side. The influence of a coefficient in a
    // cubic interpolating spline decays by about 0.268 per sample, so the far ends cannot reach
    // the line.
    constexpr int pad = 200;
    // For the 40-sample line of the test below, n = 40 + 400 = 440.
    const int n = static_cast<int>(line.size()) + 2 * pad;
    std::vector<double> s(static_cast<std::size_t>(n));
    // Index i of s reads line index i − pad, clamped into the line. The line thus appears with its
    // first and last values repeated pad times on each side.
    for (int i = 0; i < n; ++i) {
        s[static_cast<std::size_t>(i)] =
            line[static_cast<std::size_t>(std::clamp(i - pad, 0, static_cast<int>(line.size()) - 1))];
    }
    // Thomas algorithm; the far ends use c[−1] = c[0] and c[n] = c[n−1], which cannot reach the line.
    std::vector<double> upper(s.size()), c(s.size());
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Forward sweep. The diagonal is 4/6 inside and 5/6 at the two ends, because c[−1] = c[0]
        // and c[n] = c[n−1] fold the missing neighbour onto the diagonal. From this the
        // sub-diagonal 1/6 times the previous normalised upper entry is taken away.
        const double diagonal = (i == 0 || i == n - 1 ? 5.0 : 4.0) / 6.0 - (i > 0 ? upper[k - 1] / 6.0 : 0.0);
        // upper holds the super-diagonal 1/6 divided by the current pivot. It is used by the next
        // row of this sweep and again in the back substitution.
        upper[k] = (1.0 / 6.0) / diagonal;
        c[k] = (s[k] - (i > 0 ? c[k - 1] / 6.0 : 0.0)) / diagonal;
    }
    // Back substitution starts at the second-to-last row, because the last coefficient is already
    // final after the forward sweep.
    for (int i = n - 2; i >= 0; --i) {
        c[static_cast<std::size_t>(i)] -=
            upper[static_cast<std::size_t>(i)] * c[static_cast<std::size_t>(i + 1)];
    }
    std::vector<double> values;
    for (const double x : at) {
        // base is the input sample at or left of x, and t in [0, 1) is the offset from it. For x
        // in [0, 39], the shift by pad keeps c[i − 1] through c[i + 2] inside the padded array.
        const double base = std::floor(x);
        const double t = x - base;
        const auto i = static_cast<std::size_t>(static_cast<int>(base) + pad);
        // These are the four uniform cubic B-spline weights of t, divided by 6. At t = 0 they are
        // 1, 4, 1 and 0, giving (c[i−1] + 4c[i] + c[i+1]) / 6 = s[i], the condition the
        // tridiagonal system solved for.
        values.push_back((std::pow(1 - t, 3) * c[i - 1] + (4 - 6 * t * t + 3 * t * t * t) * c[i] +
                          (1 + 3 * t + 3 * t * t - 3 * t * t * t) * c[i + 1] + t * t * t * c[i + 2]) /
                         6.0);
    }
    return values;
}

// Order 3 must match the reference to 1e-6 over the whole width, the samples near both ends
// included. This fixes how the zoom continues a line beyond its edges.
TEST(Zoom, CubicSplineRepeatsTheBorderBeyondTheEdges) {
    std::vector<double> line;
    for (int x = 0; x < 40; ++x) {
        line.push_back(((x * 37) % 53) / 53.0);
    }
    const Plane plane = make_plane(40, 1, [&line](int x, int) { return line[static_cast<std::size_t>(x)]; });
    for (const double factor : {0.5, 1.7}) {
        const Plane out = zoom(plane, factor, 3);
        std::vector<double> at;
        for (int o = 0; o < out.width(); ++o) {
            // Output o samples the input at o · 39 / (out − 1), so the first and last outputs sit
            // on the first and last input samples.
            at.push_back(o * 39.0 / (out.width() - 1));
        }
        const std::vector<double> expected = reference_spline(line, at);
        for (int o = 0; o < out.width(); ++o) {
            ASSERT_NEAR(out(o, 0), expected[static_cast<std::size_t>(o)], 1e-6)
                << "factor " << factor << " at " << o;
        }
    }
}

TEST(Zoom, RefusesBadArgumentsAndKeepsEmptyPlanesEmpty) {
    const Plane plane = rough_plane(8, 8);
    // Order 2 is refused: only orders 1 and 3 are accepted in the calls these tests make.
    EXPECT_THROW(zoom(plane, 0.5, 2), std::invalid_argument);
    for (const double factor :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_THROW(zoom(plane, factor, 1), std::invalid_argument) << factor;
    }
    // A factor of 1e300 is finite and positive, but the output size it asks for is too large, so
    // the error is a length error rather than an invalid argument.
    EXPECT_THROW(zoom(plane, 1e300, 1), std::length_error);
    // An empty plane is no error: it comes back empty at any factor that is itself valid.
    EXPECT_TRUE(zoom(Plane{}, 0.5, 3).empty());
}

// One banded case: the input size, the zoom factor, and the thread count over which the output
// rows are made.
struct BandCase {
    int width;
    int height;
    double factor;
    int threads;
};

class ZoomFromRows : public ::testing::TestWithParam<BandCase> {};

// Made in bands from rows handed over one at a time, the zoom must keep every bit of the plain one;
// a row read by two bands is asked for again rather than shared.
TEST_P(ZoomFromRows, GivesTheSameBitsAsTheLinearZoomOnAnyThreadCount) {
    const BandCase c = GetParam();
    const Plane plane = rough_plane(c.width, c.height);
    std::mutex mutex;
    std::vector<int> asked(static_cast<std::size_t>(c.height), 0);
    const Plane banded =
        zoom_linear_from_rows(c.width, c.height, c.factor, c.threads, [&](int y, float* out) {
            std::copy(plane.row(y), plane.row(y) + c.width, out);
            const std::lock_guard lock(mutex);
            ++asked[static_cast<std::size_t>(y)];
        });
    // The plain order-1 zoom of the same plane is the reference. std::equal compares every float
    // with ==, so the banded result must match it sample for sample.
    const Plane whole = zoom(plane, c.factor, 1);
    ASSERT_EQ(banded.width(), whole.width());
    ASSERT_EQ(banded.height(), whole.height());
    EXPECT_TRUE(std::equal(banded.data(), banded.data() + banded.size(), whole.data()));
    // Output row o samples the input at o · (in − 1) / (out − 1), between two neighbouring rows.
    std::vector<bool> read(static_cast<std::size_t>(c.height), false);
    for (int o = 0; o < whole.height(); ++o) {
        // With one output row, every output reads row 0. For example, 700 rows at 0.225 give 157.5
        // outputs, rounded to even 158, and output o reads at o · 699/157.
        const double at = whole.height() > 1 ? o * (c.height - 1.0) / (whole.height() - 1.0) : 0.0;
        // Truncation gives the row at or below the position. Its neighbour is clamped to the last
        // row, which covers both the final output and a one-row input.
        const auto below = static_cast<std::size_t>(at);
        read[below] = true;
        read[std::min(below + 1, read.size() - 1)] = true;
    }
    for (int y = 0; y < c.height; ++y) {
        const int times = asked[static_cast<std::size_t>(y)];
        if (read[static_cast<std::size_t>(y)]) {
            EXPECT_GE(times, 1) << y;
            // A row read by outputs of two neighbouring bands is asked for by each of them, so at
            // most twice. With one thread there is one band, so at most once.
            EXPECT_LE(times, std::min(2, c.threads)) << y; // once per band that reads it
        } else {
            EXPECT_EQ(times, 0) << y; // rows no output reads are never made
        }
    }
}

// For the last case, 1000 · 0.001 = 1 column and 400 · 0.001 = 0.4 rows, raised to one output row.
// In the 50 × 1 case, 0.5 output rows are likewise raised to one.
INSTANTIATE_TEST_SUITE_P(Bands, ZoomFromRows,
                         ::testing::Values(BandCase{900, 700, 0.225, 1}, BandCase{900, 700, 0.225, 2},
                                           BandCase{900, 700, 0.225, 7}, BandCase{300, 400, 0.5, 7},
                                           BandCase{90, 140, 1.5, 2},       // enlarging: bands share rows
                                           BandCase{50, 1, 0.5, 2},         // one input row
                                           BandCase{1000, 400, 0.001, 7})); // one output row

TEST(ZoomFromRows, RefusesBadArguments) {
    // The callback writes nothing, because bad arguments must be refused before any row is asked
    // for.
    const auto row_of = [](int, float*) {};
    EXPECT_THROW(zoom_linear_from_rows(0, 10, 0.5, 2, row_of), std::invalid_argument);
    EXPECT_THROW(zoom_linear_from_rows(10, 10, -0.5, 2, row_of), std::invalid_argument);
}

} // namespace
} // namespace keenstack
