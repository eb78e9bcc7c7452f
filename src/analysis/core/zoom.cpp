// SPDX-License-Identifier: MIT
#include "analysis/core/zoom.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

#include "analysis/core/parallel.h"

namespace keenstack {

namespace {

// Repeated border samples on each side of a line before the cubic prefilter, so that the filter's
// mirrored start sees the repeated border rather than the image mirrored.
constexpr int SPLINE_PAD = 12;

/// Per output index: the input samples it reads (indices into the padded line) and their weights.
struct AxisWeights {
    std::size_t taps = 0;
    std::vector<int> index;
    std::vector<double> weight;
};

void check_arguments(double factor, int order) {
    if (order != 1 && order != 3) {
        throw std::invalid_argument("zoom order must be 1 or 3");
    }
    if (!std::isfinite(factor) || factor <= 0.0) {
        throw std::invalid_argument("zoom factor must be finite and positive");
    }
}

int zoomed_size(int in, double factor) {
    const double out = std::nearbyint(static_cast<double>(in) * factor);
    if (!(out <= static_cast<double>(std::numeric_limits<int>::max()))) {
        throw std::length_error("zoomed plane too large");
    }
    return std::max(1, static_cast<int>(out));
}

AxisWeights axis_weights(int in, int out, int order) {
    const int pad = order == 3 ? SPLINE_PAD : 0;
    const int last = in - 1 + 2 * pad;
    AxisWeights axis;
    axis.taps = static_cast<std::size_t>(order) + 1;
    axis.index.resize(static_cast<std::size_t>(out) * axis.taps);
    axis.weight.resize(axis.index.size());
    for (int o = 0; o < out; ++o) {
        const double x = out > 1 ? static_cast<double>(o) * (in - 1) / (out - 1) : 0.0;
        const double base = std::floor(x);
        const double t = x - base;
        double* w = axis.weight.data() + static_cast<std::size_t>(o) * axis.taps;
        int* idx = axis.index.data() + static_cast<std::size_t>(o) * axis.taps;
        if (order == 1) {
            w[0] = 1.0 - t;
            w[1] = t;
        } else {
            const double s = 1.0 - t;
            w[0] = s * s * s / 6.0;
            w[1] = (4.0 - 6.0 * t * t + 3.0 * t * t * t) / 6.0;
            w[2] = (1.0 + 3.0 * t + 3.0 * t * t - 3.0 * t * t * t) / 6.0;
            w[3] = t * t * t / 6.0;
        }
        const int first = static_cast<int>(base) + pad - (order == 3 ? 1 : 0);
        for (std::size_t k = 0; k < axis.taps; ++k) {
            idx[k] = std::clamp(first + static_cast<int>(k), 0, last);
        }
    }
    return axis;
}

/// Turns samples into cubic B-spline coefficients in place: gain 6, then one causal and one
/// anti-causal pass with the pole √3 − 2, each started as if the line were mirrored at its ends.
/// Filters `lanes` lines side by side (sample i of line j at data[i · lanes + j]); n ≥ 2.
void bspline_prefilter(double* data, std::size_t n, std::size_t lanes) {
    const double z = std::sqrt(3.0) - 2.0;
    const double gain = (1.0 - z) * (1.0 - 1.0 / z);
    const auto at = [&](std::size_t i) { return data + i * lanes; };
    for (std::size_t i = 0; i < n * lanes; ++i) {
        data[i] *= gain;
    }

    // Causal start: the infinite sum over the mirrored line in closed form. Once z^i underflows
    // to zero the remaining terms vanish.
    const double z_last = std::pow(z, static_cast<double>(n - 1));
    double* first = at(0);
    for (std::size_t j = 0; j < lanes; ++j) {
        first[j] += z_last * at(n - 1)[j];
    }
    double z_i = z;
    for (std::size_t i = 1; i + 1 < n && z_i != 0.0; ++i) {
        const double* ahead = at(i);
        const double* behind = at(n - 1 - i);
        for (std::size_t j = 0; j < lanes; ++j) {
            first[j] += z_i * (ahead[j] + z_last * behind[j]);
        }
        z_i *= z;
    }
    for (std::size_t j = 0; j < lanes; ++j) {
        first[j] /= 1.0 - z_last * z_last;
    }
    for (std::size_t i = 1; i < n; ++i) {
        double* c = at(i);
        const double* previous = at(i - 1);
        for (std::size_t j = 0; j < lanes; ++j) {
            c[j] += z * previous[j];
        }
    }

    const double end_gain = z / (z * z - 1.0);
    double* last = at(n - 1);
    const double* before_last = at(n - 2);
    for (std::size_t j = 0; j < lanes; ++j) {
        last[j] = end_gain * (last[j] + z * before_last[j]);
    }
    for (std::size_t i = n - 1; i-- > 0;) {
        double* c = at(i);
        const double* next = at(i + 1);
        for (std::size_t j = 0; j < lanes; ++j) {
            c[j] = z * (next[j] - c[j]);
        }
    }
}

/// One output row: the weighted sum of resampled input rows, taken in tap order.
template <std::size_t TAPS>
void weighted_row(const std::array<const double*, TAPS>& sources, const std::array<double, TAPS>& weight,
                  float* dst, std::size_t width) {
    for (std::size_t ox = 0; ox < width; ++ox) {
        double sum = 0.0;
        for (std::size_t k = 0; k < TAPS; ++k) {
            sum += weight[k] * sources[k][ox];
        }
        dst[ox] = static_cast<float>(sum);
    }
}

void check_plane(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw std::invalid_argument("nothing to zoom");
    }
}

} // namespace

struct RowZoom::State {
    State(int in_width, int in_height, int out_width, int out_height, int spline_order)
        : in_w(in_width), in_h(in_height), order(spline_order), pad(order == 3 ? SPLINE_PAD : 0),
          width(static_cast<std::size_t>(out_width)), across(axis_weights(in_w, out_width, order)),
          down(axis_weights(in_h, out_height, order)), out(out_width, out_height) {
        if (order == 3) {
            line.resize(static_cast<std::size_t>(in_w + 2 * pad));
            rows.resize(static_cast<std::size_t>(in_h + 2 * pad) * width);
            return;
        }
        // Linear zoom needs each input row only for neighbouring output rows: two are held.
        rows.resize(2 * width);
        needed.resize(static_cast<std::size_t>(in_h));
        for (const int i : down.index) {
            needed[static_cast<std::size_t>(i)] = 1;
        }
        while (neighbours < width && across.index[2 * neighbours + 1] == across.index[2 * neighbours] + 1) {
            ++neighbours;
        }
    }

    int in_w = 0;
    int in_h = 0;
    int order = 1;
    int pad = 0;
    std::size_t width = 0;      ///< output columns
    std::size_t neighbours = 0; ///< order 1: leading output columns whose two taps are neighbours
    AxisWeights across;
    AxisWeights down;
    std::vector<char> needed; ///< per input row: read by some output row
    std::vector<double> line; ///< order 3: one padded row
    std::vector<double> rows; ///< resampled rows: all of them, padded, for order 3; two for order 1
    PlaneWriter out;
    int pushed = 0;
    int written = 0;

    /// One input row resampled across into `into`: from the row itself for order 1, from the
    /// spline coefficients of the padded row for order 3.
    void resample_row(const float* row, double* into) {
        if (order == 1) {
            resample_linear(row, into);
            return;
        }
        const auto body = line.begin() + pad;
        std::fill(line.begin(), body, static_cast<double>(row[0]));
        std::copy(row, row + in_w, body);
        std::fill(body + in_w, line.end(), static_cast<double>(row[in_w - 1]));
        bspline_prefilter(line.data(), line.size(), 1);
        resample<4>(line.data(), into, 0);
    }

    // Linear taps are neighbouring samples everywhere but at the right border, and reading them
    // as such spares an index per output.
    void resample_linear(const float* row, double* into) const {
        const int* index = across.index.data();
        const double* weight = across.weight.data();
        for (std::size_t o = 0; o < neighbours; ++o) {
            const float* samples = row + index[2 * o];
            double sum = 0.0;
            sum += weight[2 * o] * static_cast<double>(samples[0]);
            sum += weight[2 * o + 1] * static_cast<double>(samples[1]);
            into[o] = sum;
        }
        resample<2>(row, into, neighbours);
    }

    /// Output columns from `first` on. The tap count as a constant lets the compiler unroll the
    /// inner loop.
    template <std::size_t TAPS, typename T>
    void resample(const T* values, double* into, std::size_t first) const {
        const int* index = across.index.data() + first * TAPS;
        const double* weight = across.weight.data() + first * TAPS;
        for (std::size_t o = first; o < width; ++o, index += TAPS, weight += TAPS) {
            double sum = 0.0;
            for (std::size_t k = 0; k < TAPS; ++k) {
                sum += weight[k] * static_cast<double>(values[index[k]]);
            }
            into[o] = sum;
        }
    }

    /// Resampled row i: index into the padded rows for order 3, an input row for order 1.
    const double* row_at(int i) const {
        const std::size_t slot = order == 3 ? static_cast<std::size_t>(i) : static_cast<std::size_t>(i % 2);
        return rows.data() + slot * width;
    }

    /// Writes the next output row from its resampled input rows.
    void write_row() {
        if (down.taps == 2) {
            write_row<2>();
        } else {
            write_row<4>();
        }
    }

    template <std::size_t TAPS> void write_row() {
        const int oy = written++;
        const std::size_t first = static_cast<std::size_t>(oy) * TAPS;
        // Sources and weights in locals: the loop over the row then vectorises.
        std::array<const double*, TAPS> sources{};
        std::array<double, TAPS> weight{};
        for (std::size_t k = 0; k < TAPS; ++k) {
            sources[k] = row_at(down.index[first + k]);
            weight[k] = down.weight[first + k];
        }
        weighted_row(sources, weight, out.row(oy), width);
    }

    /// Order 1: output rows begin … end − 1, their input rows made by row_of; for one band of
    /// zoom_linear_from_rows.
    void write_band(int begin, int end, const std::function<void(int, float*)>& row_of) {
        std::vector<float> input(static_cast<std::size_t>(in_w));
        std::vector<double> resampled(2 * width);
        std::array<int, 2> held{-1, -1}; ///< the input row in each half of `resampled`
        for (int oy = begin; oy < end; ++oy) {
            const std::size_t first = static_cast<std::size_t>(oy) * 2;
            std::array<const double*, 2> sources{};
            std::array<double, 2> weight{};
            for (std::size_t k = 0; k < 2; ++k) {
                const int i = down.index[first + k];
                const std::size_t slot = static_cast<std::size_t>(i % 2);
                double* into = resampled.data() + slot * width;
                if (held[slot] != i) {
                    row_of(i, input.data());
                    resample_linear(input.data(), into);
                    held[slot] = i;
                }
                sources[k] = into;
                weight[k] = down.weight[first + k];
            }
            weighted_row(sources, weight, out.row(oy), width);
        }
    }
};

RowZoom::RowZoom(int width, int height, double factor, int order) {
    check_arguments(factor, order);
    check_plane(width, height);
    state_ = std::make_unique<State>(width, height, zoomed_size(width, factor), zoomed_size(height, factor),
                                     order);
}

RowZoom::RowZoom(RowZoom&&) noexcept = default;
RowZoom& RowZoom::operator=(RowZoom&&) noexcept = default;
RowZoom::~RowZoom() = default;

void RowZoom::push(const float* row) {
    State& s = *state_;
    if (s.pushed == s.in_h) {
        throw std::logic_error("more rows than the plane has");
    }
    const int y = s.pushed++;
    if (s.order == 3) {
        s.resample_row(row, s.rows.data() + static_cast<std::size_t>(y + s.pad) * s.width);
        return;
    }
    if (s.needed[static_cast<std::size_t>(y)] == 0) {
        return;
    }
    s.resample_row(row, s.rows.data() + static_cast<std::size_t>(y % 2) * s.width);
    const int out_h = s.out.height();
    while (s.written < out_h && s.down.index[static_cast<std::size_t>(s.written) * s.down.taps + 1] <= y) {
        s.write_row();
    }
}

Plane RowZoom::finish() && {
    State& s = *state_;
    if (s.pushed != s.in_h) {
        throw std::logic_error("rows missing");
    }
    if (s.order == 3) {
        // Repeat the first and last resampled rows into the padding, then turn the columns into
        // spline coefficients as well.
        const auto stride = static_cast<std::ptrdiff_t>(s.width);
        const auto top = s.rows.begin() + s.pad * stride;
        const auto bottom = s.rows.begin() + (s.pad + s.in_h - 1) * stride;
        for (int p = 0; p < s.pad; ++p) {
            std::copy(top, top + stride, s.rows.begin() + p * stride);
            std::copy(bottom, bottom + stride, bottom + (p + 1) * stride);
        }
        bspline_prefilter(s.rows.data(), static_cast<std::size_t>(s.in_h + 2 * s.pad), s.width);
        while (s.written < s.out.height()) {
            s.write_row();
        }
    }
    return std::move(s.out).finish();
}

Plane zoom_linear_from_rows(int width, int height, double factor, int threads,
                            const std::function<void(int, float*)>& row_of) {
    check_arguments(factor, 1);
    check_plane(width, height);
    RowZoom::State s(width, height, zoomed_size(width, factor), zoomed_size(height, factor), 1);
    parallel_bands(s.out.height(), threads, BAND_MIN_ROWS,
                   [&](int begin, int end) { s.write_band(begin, end, row_of); });
    return std::move(s.out).finish();
}

Plane zoom(const Plane& plane, double factor, int order) {
    if (plane.empty()) {
        check_arguments(factor, order);
        return {};
    }
    RowZoom zoomed(plane.width(), plane.height(), factor, order);
    for (int y = 0; y < plane.height(); ++y) {
        zoomed.push(plane.row(y));
    }
    return std::move(zoomed).finish();
}

} // namespace keenstack
