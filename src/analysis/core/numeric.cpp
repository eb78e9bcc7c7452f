// SPDX-License-Identifier: MIT
#include "analysis/core/numeric.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace keenstack {

namespace {

template <typename T> double mean_of(std::span<const T> values) {
    if (values.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (T v : values) {
        sum += static_cast<double>(v);
    }
    return sum / static_cast<double>(values.size());
}

template <typename T> double population_std_of(std::span<const T> values) {
    if (values.empty()) {
        return 0.0;
    }
    // Two passes: the textbook form, free of the cancellation of sum-of-squares.
    const double m = mean_of(values);
    double sum = 0.0;
    for (T v : values) {
        const double d = static_cast<double>(v) - m;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(values.size()));
}

double quantile_sorted_positions(std::vector<double>& values, double q) {
    const std::size_t n = values.size();
    const double p = q * static_cast<double>(n - 1);
    const double lower = std::floor(p);
    const auto i = static_cast<std::size_t>(lower);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(i), values.end());
    const double vi = values[i];
    if (i + 1 >= n) {
        return vi;
    }
    const double vnext = *std::min_element(values.begin() + static_cast<std::ptrdiff_t>(i) + 1, values.end());
    return vi + (p - lower) * (vnext - vi);
}

} // namespace

double round_half_even(double value) { return std::nearbyint(value); }

long long round_half_even_int(double value) { return std::llrint(value); }

double mean(std::span<const float> values) { return mean_of(values); }
double mean(std::span<const double> values) { return mean_of(values); }

double population_std(std::span<const float> values) { return population_std_of(values); }
double population_std(std::span<const double> values) { return population_std_of(values); }

double median(std::vector<double> values) {
    const std::size_t n = values.size();
    if (n == 0) {
        return 0.0;
    }
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (n % 2 == 1) {
        return *mid;
    }
    const double upper = *mid;
    const double lower = *std::max_element(values.begin(), mid);
    return (lower + upper) / 2.0;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0.0;
    }
    return quantile_sorted_positions(values, std::clamp(q, 0.0, 1.0));
}

double quantile(std::span<const float> values, double q) {
    return quantile(std::vector<double>(values.begin(), values.end()), q);
}

double percentile(std::vector<double> values, double percent) { return quantile(std::move(values), percent / 100.0); }

std::optional<LineFit> least_squares_line(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) {
        return std::nullopt;
    }
    const double mx = mean(x.first(n));
    const double my = mean(y.first(n));
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    if (sxx <= 0.0) {
        return std::nullopt;
    }
    const double slope = sxy / sxx;
    return LineFit{my - slope * mx, slope};
}

std::vector<double> interpolate(std::span<const double> x, std::span<const double> xp, std::span<const double> fp) {
    std::vector<double> out(x.size(), 0.0);
    const std::size_t n = std::min(xp.size(), fp.size());
    if (n == 0) {
        return out;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double v = x[i];
        if (v <= xp[0]) {
            out[i] = fp[0];
        } else if (v >= xp[n - 1]) {
            out[i] = fp[n - 1];
        } else {
            const auto hi = static_cast<std::size_t>(std::upper_bound(xp.begin(), xp.begin() + static_cast<std::ptrdiff_t>(n), v) - xp.begin());
            const std::size_t lo = hi - 1;
            const double t = (v - xp[lo]) / (xp[hi] - xp[lo]);
            out[i] = fp[lo] + t * (fp[hi] - fp[lo]);
        }
    }
    return out;
}

} // namespace keenstack
