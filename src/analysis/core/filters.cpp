// SPDX-License-Identifier: MIT
#include "analysis/core/filters.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/core/parallel.h"

namespace keenstack {

namespace detail {

// Maps any index, however far outside, onto 0 … n − 1; for n = 3, i = −1 gives m = 5 and so 0, and
// i = 3 gives 2, which repeats the edge sample.
int mirror_index(int i, int n) {
    // Period 2n: a b c | c b a | a b c …
    const int period = 2 * n;
    int m = i % period;
    // The remainder keeps the sign of i, so a negative index must be shifted into 0 … period − 1
    // first.
    if (m < 0) {
        m += period;
    }
    return m < n ? m : period - 1 - m;
}

} // namespace detail

namespace {

// The kernel has 2 · radius + 1 taps; sigma 1.6 gives ⌊6.9⌋ = 6 and 13 taps.
std::vector<double> gaussian_weights(double sigma) {
    const int radius = static_cast<int>(std::floor(4.0 * sigma + 0.5));
    std::vector<double> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0.0;
    for (int x = -radius; x <= radius; ++x) {
        const double w = std::exp(-static_cast<double>(x * x) / (2.0 * sigma * sigma));
        weights[static_cast<std::size_t>(x + radius)] = w;
        sum += w;
    }
    // Dividing by the sum of the truncated taps makes them add up to exactly 1, so a flat plane
    // stays flat.
    for (double& w : weights) {
        w /= sum;
    }
    return weights;
}

// Filters along the columns a whole row at a time, so that memory is read in order; rows begin …
// end − 1 of the result.
void filter_columns(const Plane& plane, const std::vector<double>& weights, PlaneWriter& out, int begin,
                    int end) {
    // The weight count is always odd, so halving it gives the radius back.
    const int radius = static_cast<int>(weights.size() / 2);
    const int h = plane.height();
    const auto w = static_cast<std::size_t>(plane.width());
    // One accumulator row per band, reused for each output row so that nothing is allocated inside
    // the loop.
    std::vector<double> sum(w);
    for (int y = begin; y < end; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        for (int k = -radius; k <= radius; ++k) {
            const double weight = weights[static_cast<std::size_t>(k + radius)];
            // Rows above 0 or below h − 1 come from the mirror, even when the radius is larger
            // than the plane, because mirror_index folds any number of periods.
            const float* src = plane.row(detail::mirror_index(y + k, h));
            for (std::size_t x = 0; x < w; ++x) {
                sum[x] += weight * static_cast<double>(src[x]);
            }
        }
        float* dst = out.row(y);
        for (std::size_t x = 0; x < w; ++x) {
            dst[x] = static_cast<float>(sum[x]);
        }
    }
}

// Filters one row of n samples with mirrored ends. Tap by tap over the whole row: each output
// still sums its taps in kernel order, and the inner loop vectorises.
void filter_row(const float* in, int n, const std::vector<double>& weights, float* out,
                std::vector<double>& line, std::vector<double>& sum) {
    const int radius = static_cast<int>(weights.size() / 2);
    // The row is padded by radius samples at each end; for n = 4 and radius 2, line[0] holds in[1]
    // and line[1] holds in[0].
    line.resize(static_cast<std::size_t>(n + 2 * radius));
    for (int i = -radius; i < n + radius; ++i) {
        const int source = i >= 0 && i < n ? i : detail::mirror_index(i, n);
        line[static_cast<std::size_t>(i + radius)] = static_cast<double>(in[source]);
    }
    const auto un = static_cast<std::size_t>(n);
    sum.assign(un, 0.0);
    // Tap k reads the padded row from offset k, so output i sums in[i − radius] … in[i + radius];
    // the weights are symmetric, so the direction of the sweep does not matter.
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const double weight = weights[k];
        const double* src = line.data() + k;
        for (std::size_t i = 0; i < un; ++i) {
            sum[i] += weight * src[i];
        }
    }
    for (std::size_t i = 0; i < un; ++i) {
        out[i] = static_cast<float>(sum[i]);
    }
}

} // namespace

// An empty plane comes back unchanged, before any kernel is built.
Plane gaussian_filter(const Plane& plane, double sigma, int threads) {
    if (plane.empty()) {
        return plane;
    }
    const std::vector<double> weights = gaussian_weights(sigma);
    PlaneWriter columns(plane.width(), plane.height());
    // Each band writes only its own output rows and reads the input alone, so bands need no
    // coordination and no row depends on how the plane was split.
    parallel_bands(plane.height(), threads, BAND_MIN_ROWS,
                   [&](int begin, int end) { filter_columns(plane, weights, columns, begin, end); });
    // The column pass must be finished before the row pass reads from it.
    const Plane vertical = std::move(columns).finish();
    PlaneWriter rows(plane.width(), plane.height());
    parallel_bands(plane.height(), threads, BAND_MIN_ROWS, [&](int begin, int end) {
        // The scratch rows belong to one band, so threads never share them.
        std::vector<double> line;
        std::vector<double> sum;
        for (int y = begin; y < end; ++y) {
            filter_row(vertical.row(y), plane.width(), weights, rows.row(y), line, sum);
        }
    });
    return std::move(rows).finish();
}

std::vector<double> convolve3x3(const Plane& plane, const Kernel3& kernel) {
    const int w = plane.width();
    const int h = plane.height();
    std::vector<double> out(plane.size());
    // Convolution flips the kernel: weight (dy, dx) meets sample (y − dy, x − dx).
    const auto one = [&kernel](const float* const* rows, int left, int x, int right) {
        double sum = 0.0;
        for (std::size_t r = 0; r < 3; ++r) {
            sum += kernel[r][0] * static_cast<double>(rows[r][right]);
            sum += kernel[r][1] * static_cast<double>(rows[r][x]);
            sum += kernel[r][2] * static_cast<double>(rows[r][left]);
        }
        return sum;
    };
    for (int y = 0; y < h; ++y) {
        const float* rows[3] = {plane.row(detail::mirror_index(y + 1, h)), plane.row(y),
                                plane.row(detail::mirror_index(y - 1, h))};
        double* dst = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        // The first and last column see mirrored neighbours; the rest need no index mapping.
        dst[0] = one(rows, detail::mirror_index(-1, w), 0, detail::mirror_index(1, w));
        for (int x = 1; x + 1 < w; ++x) {
            dst[x] = one(rows, x - 1, x, x + 1);
        }
        // With one column, dst[0] is already done, and w − 2 would be −1.
        if (w > 1) {
            dst[w - 1] = one(rows, w - 2, w - 1, detail::mirror_index(w, w));
        }
    }
    return out;
}

namespace detail {

// The whole blur is finished before any subtraction, since each output row needs its blurred
// counterpart.
Plane _highpass(const Plane& plane, double sigma, int threads) {
    const Plane blurred = gaussian_filter(plane, sigma, threads);
    PlaneWriter out(plane.width(), plane.height());
    const auto w = static_cast<std::size_t>(plane.width());
    parallel_bands(plane.height(), threads, BAND_MIN_ROWS, [&](int begin, int end) {
        const float* a = plane.row(begin);
        const float* b = blurred.row(begin);
        float* o = out.row(begin);
        // Treats rows begin … end − 1 as one run of (end − begin) · w floats from row(begin) on.
        for (std::size_t i = 0; i < static_cast<std::size_t>(end - begin) * w; ++i) {
            o[i] = a[i] - b[i];
        }
    });
    return std::move(out).finish();
}

} // namespace detail

} // namespace keenstack
