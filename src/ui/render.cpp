// SPDX-License-Identifier: MIT
#include "ui/render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "analysis/core/numeric.h"
#include "analysis/core/parallel.h"

namespace keenstack::ui {

namespace {

// Within this of 1:1 a device pixel shows one plane pixel as it is.
constexpr double ONE_TO_ONE_TOLERANCE = 1e-3;
// More threads than this cost more in starting them than one screen's rows save.
constexpr int MAX_RENDER_THREADS = 8;
// The colour scale: negative differences towards blue, positive towards orange, zero on the
// view's dark ground.
constexpr int ZERO_RGB[3] = {13, 17, 24};
constexpr int BELOW_RGB[3] = {79, 141, 224};
constexpr int ABOVE_RGB[3] = {240, 152, 64};
// The difference range is the 99.5th percentile of |a − b| on at most about this many points.
constexpr double RANGE_SAMPLES = 1e6;
constexpr double RANGE_QUANTILE = 0.995;

// Where the device pixels of one axis take their plane pixels: Nearest and Linear read first (and
// last, with `weight` towards it, for Linear); Area averages first … last − 1.
struct Axis {
    std::vector<int> first;
    std::vector<int> last;
    std::vector<float> weight;
};

Axis make_axis(Filter filter, double origin, double scale, int count, int length) {
    Axis axis;
    const auto n = static_cast<std::size_t>(count);
    axis.first.resize(n);
    axis.last.resize(n);
    axis.weight.resize(n, 0.0F);
    for (std::size_t i = 0; i < n; ++i) {
        const double at = static_cast<double>(i);
        switch (filter) {
        case Filter::Nearest:
            axis.first[i] =
                std::clamp(static_cast<int>(std::floor(origin + (at + 0.5) / scale)), 0, length - 1);
            break;
        case Filter::Linear: {
            const double u = origin + (at + 0.5) / scale - 0.5;
            const double below = std::floor(u);
            axis.first[i] = std::clamp(static_cast<int>(below), 0, length - 1);
            axis.last[i] = std::clamp(static_cast<int>(below) + 1, 0, length - 1);
            axis.weight[i] = static_cast<float>(u - below);
            break;
        }
        case Filter::Area: {
            // The plane pixels whose centres lie in the device pixel's span; the nearest one where
            // the span falls between two centres.
            const double a = origin + at / scale;
            const double b = origin + (at + 1.0) / scale;
            int first = std::clamp(static_cast<int>(std::ceil(a - 0.5)), 0, length);
            int last = std::clamp(static_cast<int>(std::ceil(b - 0.5)), 0, length);
            if (last <= first) {
                first = std::clamp(static_cast<int>(std::floor((a + b) / 2.0)), 0, length - 1);
                last = first + 1;
            }
            axis.first[i] = first;
            axis.last[i] = last;
            break;
        }
        }
    }
    return axis;
}

// Samples whole rows of device pixels from one plane.
class RowSampler {
public:
    RowSampler(const Plane& plane, const Sampling& sampling, QSize size)
        : plane_(plane), filter_(filter_for(sampling.scale)),
          cols_(make_axis(filter_, sampling.origin.x(), sampling.scale, size.width(), plane.width())),
          rows_(make_axis(filter_, sampling.origin.y(), sampling.scale, size.height(), plane.height())) {}

    /// Device row y into out[0 … width − 1]; `sums` is the calling thread's own scratch.
    void sample(int y, float* out, std::vector<double>& sums) const {
        const auto row = static_cast<std::size_t>(y);
        const std::size_t width = cols_.first.size();
        switch (filter_) {
        case Filter::Nearest: {
            const float* source = plane_.row(rows_.first[row]);
            for (std::size_t x = 0; x < width; ++x) {
                out[x] = source[cols_.first[x]];
            }
            break;
        }
        case Filter::Linear: {
            const float* top = plane_.row(rows_.first[row]);
            const float* bottom = plane_.row(rows_.last[row]);
            const float wy = rows_.weight[row];
            for (std::size_t x = 0; x < width; ++x) {
                const int c0 = cols_.first[x];
                const int c1 = cols_.last[x];
                const float wx = cols_.weight[x];
                const float upper = top[c0] + (top[c1] - top[c0]) * wx;
                const float lower = bottom[c0] + (bottom[c1] - bottom[c0]) * wx;
                out[x] = upper + (lower - upper) * wy;
            }
            break;
        }
        case Filter::Area:
            sample_area(row, out, sums);
            break;
        }
    }

private:
    // Each plane row of the device row's span is summed once, as running sums along the visible
    // columns, so that a device pixel's share is one subtraction.
    void sample_area(std::size_t row, float* out, std::vector<double>& sums) const {
        const std::size_t width = cols_.first.size();
        const int begin = cols_.first.front();
        const int end = cols_.last.back();
        std::vector<double> totals(width, 0.0);
        sums.resize(static_cast<std::size_t>(end - begin) + 1);
        for (int r = rows_.first[row]; r < rows_.last[row]; ++r) {
            const float* source = plane_.row(r);
            sums[0] = 0.0;
            for (int c = begin; c < end; ++c) {
                sums[static_cast<std::size_t>(c - begin) + 1] =
                    sums[static_cast<std::size_t>(c - begin)] + source[c];
            }
            for (std::size_t x = 0; x < width; ++x) {
                totals[x] += sums[static_cast<std::size_t>(cols_.last[x] - begin)] -
                             sums[static_cast<std::size_t>(cols_.first[x] - begin)];
            }
        }
        const int rows = rows_.last[row] - rows_.first[row];
        for (std::size_t x = 0; x < width; ++x) {
            out[x] = static_cast<float>(totals[x] / (rows * (cols_.last[x] - cols_.first[x])));
        }
    }

    const Plane& plane_;
    Filter filter_;
    Axis cols_;
    Axis rows_;
};

// Runs fill(y, line) for every row of `image`, in bands on a few threads; each band has its own
// row buffers.
template <typename Fill> void fill_rows(QImage& image, int buffers, const Fill& fill) {
    const int threads = std::min(hardware_threads(), MAX_RENDER_THREADS);
    parallel_bands(image.height(), threads, BAND_MIN_ROWS, [&](int begin, int end) {
        std::vector<std::vector<float>> rows(static_cast<std::size_t>(buffers),
                                             std::vector<float>(static_cast<std::size_t>(image.width())));
        std::vector<double> sums;
        for (int y = begin; y < end; ++y) {
            fill(y, reinterpret_cast<QRgb*>(image.scanLine(y)), rows, sums);
        }
    });
}

int mix(int from, int to, double share) {
    return static_cast<int>(std::lround(from + (to - from) * share));
}

} // namespace

Filter filter_for(double scale) {
    if (scale >= 2.0 || std::abs(scale - 1.0) <= ONE_TO_ONE_TOLERANCE) {
        return Filter::Nearest;
    }
    return scale > 1.0 ? Filter::Linear : Filter::Area;
}

QImage render_grey(const Plane& plane, const DisplayStretch& stretch, const Sampling& sampling, QSize size) {
    if (plane.empty() || size.isEmpty() || !(sampling.scale > 0.0)) {
        return {};
    }
    QImage image(size, QImage::Format_RGB32);
    const RowSampler sampler(plane, sampling, size);
    fill_rows(image, 1,
              [&](int y, QRgb* line, std::vector<std::vector<float>>& rows, std::vector<double>& sums) {
                  float* values = rows[0].data();
                  sampler.sample(y, values, sums);
                  for (int x = 0; x < size.width(); ++x) {
                      const int g = stretch.grey(values[x]);
                      line[x] = qRgb(g, g, g);
                  }
              });
    return image;
}

QRgb difference_colour(double value, double range) {
    if (!(range > 0.0) || !std::isfinite(value)) {
        return qRgb(ZERO_RGB[0], ZERO_RGB[1], ZERO_RGB[2]);
    }
    const double share = std::min(std::abs(value) / range, 1.0);
    const int* end = value < 0.0 ? BELOW_RGB : ABOVE_RGB;
    return qRgb(mix(ZERO_RGB[0], end[0], share), mix(ZERO_RGB[1], end[1], share),
                mix(ZERO_RGB[2], end[2], share));
}

QImage render_difference(const Plane& a, const Plane& b, QPointF b_offset, double range,
                         const Sampling& sampling, QSize size) {
    if (a.empty() || b.empty() || size.isEmpty() || !(sampling.scale > 0.0)) {
        return {};
    }
    QImage image(size, QImage::Format_RGB32);
    const RowSampler from_a(a, sampling, size);
    const RowSampler from_b(b, {sampling.scale, sampling.origin + b_offset}, size);
    fill_rows(image, 2,
              [&](int y, QRgb* line, std::vector<std::vector<float>>& rows, std::vector<double>& sums) {
                  from_a.sample(y, rows[0].data(), sums);
                  from_b.sample(y, rows[1].data(), sums);
                  for (int x = 0; x < size.width(); ++x) {
                      const auto at = static_cast<std::size_t>(x);
                      line[x] = difference_colour(static_cast<double>(rows[0][at]) - rows[1][at], range);
                  }
              });
    return image;
}

double difference_range(const Plane& a, const Plane& b, QPoint b_offset) {
    // The points p of a whose partner p + offset lies in b.
    const int x0 = std::max(0, -b_offset.x());
    const int y0 = std::max(0, -b_offset.y());
    const int x1 = std::min(a.width(), b.width() - b_offset.x());
    const int y1 = std::min(a.height(), b.height() - b_offset.y());
    if (x1 <= x0 || y1 <= y0) {
        return 0.0;
    }
    const double points = static_cast<double>(x1 - x0) * (y1 - y0);
    const int step = std::max(1, static_cast<int>(std::ceil(std::sqrt(points / RANGE_SAMPLES))));
    std::vector<float> differences;
    differences.reserve(static_cast<std::size_t>(points / (step * step)) +
                        2 * static_cast<std::size_t>(x1 - x0));
    for (int y = y0; y < y1; y += step) {
        const float* row_a = a.row(y);
        const float* row_b = b.row(y + b_offset.y());
        for (int x = x0; x < x1; x += step) {
            differences.push_back(std::abs(row_a[x] - row_b[x + b_offset.x()]));
        }
    }
    return quantile(differences, RANGE_QUANTILE);
}

} // namespace keenstack::ui
