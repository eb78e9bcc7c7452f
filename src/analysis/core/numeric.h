// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

// The engine's shared numeric rules: ties-to-even rounding, population deviations,
// linearly interpolated percentiles, medians of even counts as the mean of the middle pair.
namespace keenstack {

/// Nearest integer, a tie going to the even neighbour (87.5 → 88, 86.5 → 86).
double round_half_even(double value);
/// round_half_even as an integer; the value must fit into a long long.
long long round_half_even_int(double value);

/// Σ value(i) for i < count in double, over eight lanes so that the additions need not wait for
/// each other; the lanes are added up in order at the end, so the result is the same everywhere.
template <typename F> double sum_in_double(std::size_t count, F&& value) {
    std::array<double, 8> lanes{};
    std::size_t i = 0;
    for (; i + lanes.size() <= count; i += lanes.size()) {
        for (std::size_t k = 0; k < lanes.size(); ++k) {
            lanes[k] += static_cast<double>(value(i + k));
        }
    }
    double sum = 0.0;
    for (; i < count; ++i) {
        sum += static_cast<double>(value(i));
    }
    for (const double lane : lanes) {
        sum += lane;
    }
    return sum;
}

double mean(std::span<const float> values);
double mean(std::span<const double> values);

/// Population standard deviation (divisor N); 0.0 for an empty range. Accumulates in double.
double population_std(std::span<const float> values);
double population_std(std::span<const double> values);

/// Median; an even count gives the mean of the two middle values; 0.0 when empty.
double median(std::vector<double> values);

/// Quantile q in 0 … 1 with linear interpolation between the closest ranks:
/// position p = q · (n − 1), result v[⌊p⌋] + (p − ⌊p⌋) · (v[⌊p⌋ + 1] − v[⌊p⌋]). 0.0 when empty.
double quantile(std::vector<double> values, double q);
double quantile(std::span<const float> values, double q);
/// quantile(values, q) for each of `qs`, from one selection.
std::vector<double> quantiles(std::span<const float> values, std::span<const double> qs);
/// Percentile in 0 … 100, the same rule as quantile.
double percentile(std::vector<double> values, double percent);

struct LineFit {
    double offset = 0.0;
    double slope = 0.0;
};

/// Ordinary least-squares line y = offset + slope · x; absent for fewer than two points
/// or when all x are equal.
std::optional<LineFit> least_squares_line(std::span<const double> x, std::span<const double> y);

/// Linear interpolation of (xp, fp) at each x; xp increasing. Values left of xp[0] take fp[0],
/// right of the last take its last value. Empty xp gives zeros.
std::vector<double> interpolate(std::span<const double> x, std::span<const double> xp,
                                std::span<const double> fp);

} // namespace keenstack
