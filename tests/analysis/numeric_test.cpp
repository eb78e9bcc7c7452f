// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "analysis/core/numeric.h"

namespace keenstack {
namespace {

// The last two cases show that values just off a tie round normally, and negative ties go to the
// even neighbour as well.
TEST(RoundHalfEven, TiesGoToTheEvenNeighbour) {
    struct Case {
        double value, expected;
    };
    const Case cases[] = {
        {0.5, 0.0},  {1.5, 2.0},   {2.5, 2.0},   {87.5, 88.0},        {86.5, 86.0},
        {-0.5, 0.0}, {-1.5, -2.0}, {-2.5, -2.0}, {2.4999999999, 2.0}, {2.5000000001, 3.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_half_even(c.value), c.expected) << c.value;
        // The integer variant must agree with the double one for every case.
        EXPECT_EQ(round_half_even_int(c.value), static_cast<long long>(c.expected)) << c.value;
    }
}

// An odd count gives the middle value. For 1, 3, 4, 10 the result is (3 + 4) / 2. An empty input
// gives 0.
TEST(Median, EvenCountGivesMeanOfMiddlePair) {
    EXPECT_DOUBLE_EQ(median({7.0, 1.0, 3.0}), 3.0);
    EXPECT_DOUBLE_EQ(median({4.0, 1.0, 3.0, 10.0}), 3.5);
    EXPECT_DOUBLE_EQ(median({2.0}), 2.0);
    EXPECT_DOUBLE_EQ(median({}), 0.0);
}

TEST(Quantile, InterpolatesLinearlyBetweenClosestRanks) {
    // Sorted 1 2 3 4: q 0.9 → position 2.7 → 3 + 0.7 · (4 − 3).
    const std::vector<double> values{4.0, 2.0, 1.0, 3.0};
    EXPECT_DOUBLE_EQ(quantile(values, 0.9), 3.7);
    EXPECT_DOUBLE_EQ(quantile(values, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(quantile(values, 1.0), 4.0);
    // q 0.5 lands at position 1.5, giving 2.5. percentile 10 is q 0.1 at position 0.3, giving 1.3.
    // A single value is returned for any q, and empty input gives 0.
    EXPECT_DOUBLE_EQ(quantile(values, 0.5), 2.5);
    EXPECT_DOUBLE_EQ(percentile(values, 10.0), 1.3);
    EXPECT_DOUBLE_EQ(quantile(std::vector<double>{5.0}, 0.3), 5.0);
    EXPECT_DOUBLE_EQ(quantile(std::vector<double>{}, 0.3), 0.0);
}

TEST(Quantile, FloatValuesAreReadAsDouble) {
    const std::vector<float> values{0.1f, 0.2f, 0.3f};
    // Position 0.5 between 0.1f and 0.2f, each widened exactly before interpolating.
    EXPECT_EQ(quantile(values, 0.25),
              static_cast<double>(0.1f) + 0.5 * (static_cast<double>(0.2f) - static_cast<double>(0.1f)));
}

TEST(PopulationStd, DividesByCountAndSurvivesALargeOffset) {
    const std::vector<double> small{1.0, 2.0, 3.0, 4.0};
    // Mean 2.5, squared deviations 2.25 + 0.25 + 0.25 + 2.25 = 5, and 5 / 4 = 1.25.
    EXPECT_DOUBLE_EQ(population_std(small), std::sqrt(1.25));
    // Sums of squares would lose these deviations to cancellation against 1e8².
    const std::vector<float> offset{1e8f, 1e8f + 8.0f, 1e8f, 1e8f + 8.0f};
    // Floats at 1e8 are spaced 8 apart, so 1e8f + 8 is exact. The mean is 1e8 + 4 and every
    // deviation is ±4.
    EXPECT_DOUBLE_EQ(population_std(offset), 4.0);
    EXPECT_DOUBLE_EQ(population_std(std::vector<double>{}), 0.0);
}

TEST(LeastSquaresLine, FitsAnExactLineAndRefusesDegenerateInput) {
    const std::vector<double> x{0.0, 1.0, 2.0, 3.0};
    const std::vector<double> y{1.0, 3.0, 5.0, 7.0};
    const auto fit = least_squares_line(x, y);
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->offset, 1.0);
    EXPECT_DOUBLE_EQ(fit->slope, 2.0);

    // Scattered points: slope = Σ(x − x̄)(y − ȳ) / Σ(x − x̄)² = 1.5 / 2 with x̄ = 1, ȳ = 1.
    const auto scattered =
        least_squares_line(std::vector<double>{0.0, 1.0, 2.0}, std::vector<double>{0.0, 2.0, 1.0});
    ASSERT_TRUE(scattered);
    EXPECT_DOUBLE_EQ(scattered->slope, 0.5);
    // offset = ȳ − slope · x̄ = 1 − 0.5 · 1.
    EXPECT_DOUBLE_EQ(scattered->offset, 0.5);

    // One point and all-equal x both leave the slope's denominator at zero, so no fit is returned.
    EXPECT_FALSE(least_squares_line(std::vector<double>{1.0}, std::vector<double>{2.0}));
    EXPECT_FALSE(least_squares_line(std::vector<double>{2.0, 2.0, 2.0}, std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(Interpolate, LinearInsideAndEdgeValuesOutside) {
    const std::vector<double> xp{0.0, 1.0, 3.0};
    const std::vector<double> fp{10.0, 20.0, 0.0};
    const std::vector<double> x{-1.0, 0.0, 0.25, 1.0, 2.0, 3.0, 9.0};
    // x = 2 lies halfway between (1, 20) and (3, 0), giving 10. Points outside take the nearest
    // end value.
    const std::vector<double> expected{10.0, 10.0, 12.5, 20.0, 10.0, 0.0, 0.0};
    EXPECT_EQ(interpolate(x, xp, fp), expected);
    // Empty sample points give zeros, one per requested x.
    EXPECT_EQ(interpolate(x, std::vector<double>{}, std::vector<double>{}),
              std::vector<double>(x.size(), 0.0));
}

TEST(Quantiles, GiveWhatQuantileGivesForEachRequestFromOneSelection) {
    // Small inputs and large ones that take the bucket path; repeats, negatives and both ends.
    const std::vector<double> qs = {0.99, 0.0, 0.01, 0.5, 1.0, 0.01, 0.37};
    for (std::size_t n :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{5000}, std::size_t{100001}}) {
        std::vector<float> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Every fourth value is the repeated 0.5. The rest spread over about −3 to 7.4 in a
            // scrambled order.
            values[i] = i % 4 == 0 ? 0.5F : static_cast<float>((i * 7919) % 1013) / 97.0F - 3.0F;
        }
        const std::vector<double> found = quantiles(values, qs);
        ASSERT_EQ(found.size(), qs.size());
        for (std::size_t i = 0; i < qs.size(); ++i) {
            // Exact equality: the batched result must match the single-request one bit for bit.
            EXPECT_EQ(found[i], quantile(std::span<const float>(values), qs[i])) << n << " " << qs[i];
        }
    }
    // Empty input gives 0 for each request, keeping one result per request.
    EXPECT_EQ(quantiles({}, qs), std::vector<double>(qs.size(), 0.0));
}

} // namespace
} // namespace keenstack

namespace keenstack {
namespace {

// Large inputs take the bucket path of the selection; it must agree with a full sort.
TEST(Numeric, LargeSelectionsAgreeWithSorting) {
    // A fixed seed makes every run draw the same values.
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> spread(-3.0, 5.0);
    for (std::size_t n : {std::size_t{5000}, std::size_t{5001}, std::size_t{100000}}) {
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Clustered values and repeats, as image data has them.
            values[i] = i % 3 == 0 ? 0.25 : (i % 7 == 0 ? 1e-9 * spread(generator) : spread(generator));
        }
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const double expected_median = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
        EXPECT_EQ(median(values), expected_median) << n;
        for (double q : {0.0, 0.01, 0.5, 0.9, 0.99, 1.0}) {
            // Rank p = q · (n − 1). The min keeps q = 1, where i is n − 1, from reading past the
            // end.
            const double p = q * static_cast<double>(n - 1);
            const auto i = static_cast<std::size_t>(std::floor(p));
            const double next = sorted[std::min(i + 1, n - 1)];
            EXPECT_EQ(quantile(values, q), sorted[i] + (p - std::floor(p)) * (next - sorted[i]))
                << n << " " << q;
        }
    }
    // 6000 identical values: every bucket but one is empty and the median is still 0.5.
    EXPECT_EQ(median(std::vector<double>(6000, 0.5)), 0.5);
}

} // namespace
} // namespace keenstack
