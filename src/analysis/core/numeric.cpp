// SPDX-License-Identifier: MIT
#include "analysis/core/numeric.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// Order-preserving unsigned key of a double: keys compare like the values (NaN aside).
std::uint64_t order_key(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

// Below this size a plain selection is as fast as the bucket pass.
constexpr std::size_t BUCKET_MIN_SIZE = 4096;
constexpr int BUCKET_BITS = 16;

// The k-th and (k + 1)-th smallest values (the k-th twice when k is the last index); the
// order of `values` is lost. Large inputs are narrowed by one histogram pass over the order keys
// to the few buckets that hold both ranks, so the selection proper runs on a small rest.
std::pair<double, double> ranks_k_and_next(std::vector<double>& values, std::size_t k) {
    const std::size_t n = values.size();
    std::size_t k_next = std::min(k + 1, n - 1);
    if (n >= BUCKET_MIN_SIZE) {
        std::uint64_t lo = order_key(values[0]);
        std::uint64_t hi = lo;
        for (double v : values) {
            const std::uint64_t key = order_key(v);
            lo = std::min(lo, key);
            hi = std::max(hi, key);
        }
        if (lo == hi) {
            return {values[0], values[0]};
        }
        const int shift = std::max(0, static_cast<int>(std::bit_width(hi - lo)) - BUCKET_BITS);
        std::vector<std::size_t> counts(std::size_t{1} << BUCKET_BITS, 0);
        for (double v : values) {
            ++counts[(order_key(v) - lo) >> shift];
        }
        // Buckets first and last hold ranks k and k_next; `before` values lie below them.
        std::size_t bucket = 0;
        std::size_t before = 0;
        while (before + counts[bucket] <= k) {
            before += counts[bucket++];
        }
        std::size_t last = bucket;
        std::size_t through = before + counts[bucket];
        while (through <= k_next) {
            through += counts[++last];
        }
        std::vector<double> rest;
        rest.reserve(through - before);
        for (double v : values) {
            const std::uint64_t b = (order_key(v) - lo) >> shift;
            if (b >= bucket && b <= last) {
                rest.push_back(v);
            }
        }
        values.swap(rest);
        k -= before;
        k_next -= before;
    }
    const auto kth = values.begin() + static_cast<std::ptrdiff_t>(k);
    std::nth_element(values.begin(), kth, values.end());
    const double next = k_next == k ? *kth : *std::min_element(kth + 1, values.end());
    return {*kth, next};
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
    if (n % 2 == 1) {
        return ranks_k_and_next(values, n / 2).first;
    }
    const auto [lower, upper] = ranks_k_and_next(values, n / 2 - 1);
    return (lower + upper) / 2.0;
}

double quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return 0.0;
    }
    const double p = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const double lower = std::floor(p);
    const auto [v, v_next] = ranks_k_and_next(values, static_cast<std::size_t>(lower));
    return v + (p - lower) * (v_next - v);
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
