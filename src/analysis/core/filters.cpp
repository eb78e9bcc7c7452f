// SPDX-License-Identifier: MIT
#include "analysis/core/filters.h"

#include <cmath>
#include <cstddef>

namespace keenstack {

namespace detail {

int mirror_index(int i, int n) {
    // Period 2n: a b c | c b a | a b c …
    const int period = 2 * n;
    int m = i % period;
    if (m < 0) {
        m += period;
    }
    return m < n ? m : period - 1 - m;
}

} // namespace detail

namespace {

std::vector<double> gaussian_weights(double sigma) {
    const int radius = static_cast<int>(std::floor(4.0 * sigma + 0.5));
    std::vector<double> weights(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0.0;
    for (int x = -radius; x <= radius; ++x) {
        const double w = std::exp(-static_cast<double>(x * x) / (2.0 * sigma * sigma));
        weights[static_cast<std::size_t>(x + radius)] = w;
        sum += w;
    }
    for (double& w : weights) {
        w /= sum;
    }
    return weights;
}

// Filters one line of n samples read with `stride` into `out` (stride `out_stride`).
void filter_line(const float* in, std::ptrdiff_t stride, int n, const std::vector<double>& weights, float* out,
                 std::ptrdiff_t out_stride, std::vector<double>& line) {
    const int radius = static_cast<int>(weights.size() / 2);
    line.resize(static_cast<std::size_t>(n + 2 * radius));
    for (int i = -radius; i < n + radius; ++i) {
        line[static_cast<std::size_t>(i + radius)] = static_cast<double>(in[detail::mirror_index(i, n) * stride]);
    }
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        const double* src = line.data() + i;
        for (std::size_t k = 0; k < weights.size(); ++k) {
            sum += weights[k] * src[k];
        }
        out[i * out_stride] = static_cast<float>(sum);
    }
}

} // namespace

Plane gaussian_filter(const Plane& plane, double sigma) {
    const int w = plane.width();
    const int h = plane.height();
    if (plane.empty()) {
        return plane;
    }
    const std::vector<double> weights = gaussian_weights(sigma);
    std::vector<double> line;
    PlaneWriter columns(w, h);
    for (int x = 0; x < w; ++x) {
        filter_line(plane.data() + x, w, h, weights, columns.data() + x, w, line);
    }
    PlaneWriter rows(w, h);
    for (int y = 0; y < h; ++y) {
        filter_line(columns.row(y), 1, w, weights, rows.row(y), 1, line);
    }
    return std::move(rows).finish();
}

std::vector<double> convolve3x3(const Plane& plane, const Kernel3& kernel) {
    const int w = plane.width();
    const int h = plane.height();
    std::vector<double> out(plane.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0.0;
            // Convolution flips the kernel: weight (dy, dx) meets sample (y − dy, x − dx).
            for (int dy = -1; dy <= 1; ++dy) {
                const float* src = plane.row(detail::mirror_index(y - dy, h));
                for (int dx = -1; dx <= 1; ++dx) {
                    sum += kernel[static_cast<std::size_t>(dy + 1)][static_cast<std::size_t>(dx + 1)] *
                           static_cast<double>(src[detail::mirror_index(x - dx, w)]);
                }
            }
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = sum;
        }
    }
    return out;
}

namespace detail {

Plane _highpass(const Plane& plane, double sigma) {
    const Plane blurred = gaussian_filter(plane, sigma);
    PlaneWriter out(plane.width(), plane.height());
    const float* a = plane.data();
    const float* b = blurred.data();
    float* o = out.data();
    for (std::size_t i = 0; i < plane.size(); ++i) {
        o[i] = a[i] - b[i];
    }
    return std::move(out).finish();
}

} // namespace detail

} // namespace keenstack
