// SPDX-License-Identifier: MIT
#include "analysis/core/numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace keenstack {

namespace {

template <typename T> double mean_of(std::span<const T> values) {
    if (values.empty()) {
        return 0.0;
    }
    const T* v = values.data();
    return sum_in_double(values.size(), [v](std::size_t i) { return v[i]; }) /
           static_cast<double>(values.size());
}

template <typename T> double population_std_of(std::span<const T> values) {
    if (values.empty()) {
        return 0.0;
    }
    // Two passes: the textbook form, free of the cancellation of sum-of-squares.
    const double m = mean_of(values);
    const T* v = values.data();
    const double sum = sum_in_double(values.size(), [v, m](std::size_t i) {
        const double d = static_cast<double>(v[i]) - m;
        return d * d;
    });
    return std::sqrt(sum / static_cast<double>(values.size()));
}

// Order-preserving unsigned keys: keys compare like the values (NaN aside).
std::uint64_t order_key(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    constexpr std::uint64_t sign = std::uint64_t{1} << 63;
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

std::uint32_t order_key(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    constexpr std::uint32_t sign = std::uint32_t{1} << 31;
    return (bits & sign) != 0 ? ~bits : bits | sign;
}

// Below this size a plain selection is as fast as the bucket pass.
constexpr std::size_t BUCKET_MIN_SIZE = 4096;
constexpr int BUCKET_BITS = 16;

// Narrows large inputs, before the selection proper, to the values of the few buckets of order
// keys that hold the wanted ranks: one histogram pass over the keys tells the buckets, a second
// pass keeps their values. `ranks` (ascending) become ranks within what is kept.
template <typename T> void keep_buckets_of_ranks(std::vector<T>& values, std::vector<std::size_t>& ranks) {
    using Key = decltype(order_key(T{}));
    Key lo = order_key(values[0]);
    Key hi = lo;
    for (const T v : values) {
        const Key key = order_key(v);
        lo = std::min(lo, key);
        hi = std::max(hi, key);
    }
    if (lo == hi) {
        // All alike: one value answers every rank.
        values.erase(values.begin() + 1, values.end());
        std::fill(ranks.begin(), ranks.end(), 0);
        return;
    }
    const int shift = std::max(0, static_cast<int>(std::bit_width(static_cast<Key>(hi - lo))) - BUCKET_BITS);
    const auto bucket_of = [lo, shift](T v) {
        return static_cast<std::size_t>((order_key(v) - lo) >> shift);
    };
    std::vector<std::size_t> counts(std::size_t{1} << BUCKET_BITS, 0);
    for (const T v : values) {
        ++counts[bucket_of(v)];
    }
    // Walk the buckets in order; `below` values lie in buckets before the current one, `kept` of
    // them in wanted buckets.
    std::vector<unsigned char> wanted(counts.size(), 0);
    std::size_t bucket = 0;
    std::size_t below = 0;
    std::size_t kept = 0;
    for (std::size_t& rank : ranks) {
        while (below + counts[bucket] <= rank) {
            below += counts[bucket];
            kept += wanted[bucket] != 0 ? counts[bucket] : 0;
            ++bucket;
        }
        wanted[bucket] = 1;
        rank = kept + (rank - below);
    }
    std::vector<T> rest;
    rest.reserve(kept + counts[bucket]);
    for (const T v : values) {
        if (wanted[bucket_of(v)] != 0) {
            rest.push_back(v);
        }
    }
    values.swap(rest);
}

// The values of the given ranks (ascending, each below values.size()), as sorting would place
// them; the order of `values` is lost.
template <typename T> std::vector<T> values_at_ranks(std::vector<T>& values, std::vector<std::size_t> ranks) {
    if (values.size() >= BUCKET_MIN_SIZE) {
        keep_buckets_of_ranks(values, ranks);
    }
    std::vector<T> found;
    found.reserve(ranks.size());
    auto from = values.begin();
    for (const std::size_t rank : ranks) {
        // Everything from `from` on ranks at or above the previous rank.
        const auto at = values.begin() + static_cast<std::ptrdiff_t>(rank);
        std::nth_element(from, at, values.end());
        found.push_back(*at);
        from = at;
    }
    return found;
}

// The k-th and (k + 1)-th smallest values (the k-th twice when k is the last index); the
// order of `values` is lost.
std::pair<double, double> ranks_k_and_next(std::vector<double>& values, std::size_t k) {
    const std::size_t k_next = std::min(k + 1, values.size() - 1);
    const std::vector<double> found = values_at_ranks(values, {k, k_next});
    return {found[0], found[1]};
}

// Position of quantile q among n sorted values, and the lower of the two ranks around it.
std::pair<double, std::size_t> quantile_position(std::size_t n, double q) {
    const double p = std::clamp(q, 0.0, 1.0) * static_cast<double>(n - 1);
    return {p, static_cast<std::size_t>(std::floor(p))};
}

double interpolate_ranks(double p, std::size_t lower, double v, double v_next) {
    return v + (p - static_cast<double>(lower)) * (v_next - v);
}

} // namespace

double round_half_even(double value) {
    return std::nearbyint(value);
}

long long round_half_even_int(double value) {
    return std::llrint(value);
}

double mean(std::span<const float> values) {
    return mean_of(values);
}
double mean(std::span<const double> values) {
    return mean_of(values);
}

double population_std(std::span<const float> values) {
    return population_std_of(values);
}
double population_std(std::span<const double> values) {
    return population_std_of(values);
}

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
    const auto [p, lower] = quantile_position(values.size(), q);
    const auto [v, v_next] = ranks_k_and_next(values, lower);
    return interpolate_ranks(p, lower, v, v_next);
}

double quantile(std::span<const float> values, double q) {
    return quantile(std::vector<double>(values.begin(), values.end()), q);
}

std::vector<double> quantiles(std::span<const float> values, std::span<const double> qs) {
    std::vector<double> results(qs.size(), 0.0);
    const std::size_t n = values.size();
    if (n == 0) {
        return results;
    }
    // Floats rank like the doubles they convert to, so they are selected as they are.
    std::vector<std::size_t> ranks;
    for (const double q : qs) {
        const std::size_t lower = quantile_position(n, q).second;
        ranks.push_back(lower);
        ranks.push_back(std::min(lower + 1, n - 1));
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    std::vector<float> copy(values.begin(), values.end());
    const std::vector<float> found = values_at_ranks(copy, ranks);
    const auto value_at = [&](std::size_t rank) {
        const auto it = std::lower_bound(ranks.begin(), ranks.end(), rank);
        return static_cast<double>(found[static_cast<std::size_t>(it - ranks.begin())]);
    };
    for (std::size_t i = 0; i < qs.size(); ++i) {
        const auto [p, lower] = quantile_position(n, qs[i]);
        results[i] = interpolate_ranks(p, lower, value_at(lower), value_at(std::min(lower + 1, n - 1)));
    }
    return results;
}

double percentile(std::vector<double> values, double percent) {
    return quantile(std::move(values), percent / 100.0);
}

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

std::vector<double> interpolate(std::span<const double> x, std::span<const double> xp,
                                std::span<const double> fp) {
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
            const auto hi = static_cast<std::size_t>(
                std::upper_bound(xp.begin(), xp.begin() + static_cast<std::ptrdiff_t>(n), v) - xp.begin());
            const std::size_t lo = hi - 1;
            const double t = (v - xp[lo]) / (xp[hi] - xp[lo]);
            out[i] = fp[lo] + t * (fp[hi] - fp[lo]);
        }
    }
    return out;
}

} // namespace keenstack
