// SPDX-License-Identifier: MIT
#include "analysis/core/window.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>

#include "analysis/core/fft.h"
#include "analysis/core/filters.h"
#include "analysis/core/numeric.h"
#include "analysis/core/parallel.h"
#include "analysis/core/zoom.h"

namespace keenstack {

namespace {

// The detail search runs on a copy whose longer edge is at most this many pixels.
constexpr int SEARCH_MAX_EDGE = 900;
// The disc is everything brighter than this share of the way from the darkest to the brightest value.
constexpr double DISC_THRESHOLD = 0.35;
// Fewer bright pixels than this are no disc but a hot pixel or a star.
constexpr std::size_t DISC_MIN_PIXELS = 64;
// The window covers this share of the disc so that it stays off the limb.
constexpr double DISC_WINDOW_SHARE = 0.85;
constexpr int DISC_MIN_WINDOW = 64;
// Below this edge phase correlation has too few samples to find a peak.
constexpr int SHIFT_MIN_EDGE = 16;
// A correlation peak must stand this far above the mean level to count as a clear shift.
constexpr double SHIFT_PEAK_RATIO = 60.0;
constexpr double SHIFT_MIN_QUALITY = 0.15;
// Spectral terms weaker than this carry no phase worth normalising.
constexpr double CROSS_POWER_FLOOR = 1e-12;

std::size_t index(int row, int col, int cols) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
}

// Summed-area table of |values| in double with a zero first row and column, so that the sum of any
// rectangle is four look-ups and the window scan stays linear in the pixels. Made on up to `threads`
// threads: the running sums along the rows in bands of rows, then the sums down the columns in
// bands of columns; each entry takes the same additions as in one pass.
class AbsSumTable {
public:
    AbsSumTable(const Plane& plane, int threads)
        : rows_(plane.height()), cols_(plane.width()),
          sums_(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(rows_ + 1) *
                                                         static_cast<std::size_t>(cols_ + 1))) {
        const int w = cols_ + 1;
        std::fill_n(sums_.get(), w, 0.0);
        parallel_bands(rows_, threads, BAND_MIN_ROWS, [&](int begin, int end) {
            for (int y = begin; y < end; ++y) {
                const float* src = plane.row(y);
                double* sums = sums_.get() + index(y + 1, 0, w);
                double row_sum = 0.0;
                sums[0] = 0.0;
                for (int x = 0; x < cols_; ++x) {
                    row_sum += std::abs(static_cast<double>(src[x]));
                    sums[x + 1] = row_sum;
                }
            }
        });
        parallel_bands(cols_, threads, BAND_MIN_ROWS, [&](int begin, int end) {
            for (int y = 0; y < rows_; ++y) {
                const double* above = sums_.get() + index(y, 1, w);
                double* sums = sums_.get() + index(y + 1, 1, w);
                for (int x = begin; x < end; ++x) {
                    sums[x] = above[x] + sums[x];
                }
            }
        });
    }

    /// Mean over rows y … y + n − 1 and columns x … x + n − 1, cut at the plane's end; NaN when
    /// nothing of the square lies inside.
    double square_mean(int x, int y, int n) const {
        const int x1 = std::min(x + n, cols_);
        const int y1 = std::min(y + n, rows_);
        if (x1 <= x || y1 <= y) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const int w = cols_ + 1;
        const double sum =
            sums_[index(y1, x1, w)] - sums_[index(y, x1, w)] - sums_[index(y1, x, w)] + sums_[index(y, x, w)];
        return sum / (static_cast<double>(x1 - x) * static_cast<double>(y1 - y));
    }

private:
    int rows_;
    int cols_;
    std::unique_ptr<double[]> sums_; ///< uninitialised until made: fresh pages are written once
};

// A plane as zero-mean, Hann-tapered doubles: the taper keeps the hard edges of the window from
// correlating with each other.
std::vector<double> tapered(const Plane& plane, const std::vector<double>& row_taper,
                            const std::vector<double>& col_taper) {
    const double m = mean(std::span<const float>(plane.data(), plane.size()));
    std::vector<double> out(plane.size());
    for (int y = 0; y < plane.height(); ++y) {
        const float* src = plane.row(y);
        for (int x = 0; x < plane.width(); ++x) {
            const double taper =
                row_taper[static_cast<std::size_t>(y)] * col_taper[static_cast<std::size_t>(x)];
            out[index(y, x, plane.width())] = (static_cast<double>(src[x]) - m) * taper;
        }
    }
    return out;
}

// The mean of equally shaped planes, one row at a time from double sums in list order: the mean
// never needs a full-size temporary of its own. Four planes go per pass, so that each sum is loaded
// and stored once per four planes; reading the planes then sets the pace.
class MeanRows {
public:
    MeanRows(const std::vector<const float*>& planes, int width)
        : planes_(planes), sums_(static_cast<std::size_t>(width)) {}

    /// Writes the mean of row y into `out`.
    void row(int y, float* out) {
        const std::size_t offset = static_cast<std::size_t>(y) * sums_.size();
        std::fill(sums_.begin(), sums_.end(), 0.0);
        std::size_t k = 0;
        for (; k + 4 <= planes_.size(); k += 4) {
            const float* a = planes_[k] + offset;
            const float* b = planes_[k + 1] + offset;
            const float* c = planes_[k + 2] + offset;
            const float* d = planes_[k + 3] + offset;
            for (std::size_t x = 0; x < sums_.size(); ++x) {
                sums_[x] = sums_[x] + static_cast<double>(a[x]) + static_cast<double>(b[x]) +
                           static_cast<double>(c[x]) + static_cast<double>(d[x]);
            }
        }
        for (; k < planes_.size(); ++k) {
            const float* src = planes_[k] + offset;
            for (std::size_t x = 0; x < sums_.size(); ++x) {
                sums_[x] += static_cast<double>(src[x]);
            }
        }
        const auto n = static_cast<double>(planes_.size());
        for (std::size_t x = 0; x < sums_.size(); ++x) {
            out[x] = static_cast<float>(sums_[x] / n);
        }
    }

private:
    const std::vector<const float*>& planes_;
    std::vector<double> sums_;
};

// A reduced copy bounds the cost of the detail search whatever the size of the file: the factor
// from a width × height image to its search copy, 1.0 when the image is small enough as it is.
double search_scale(int width, int height) {
    const int longer = std::max(width, height);
    return longer > SEARCH_MAX_EDGE ? static_cast<double>(SEARCH_MAX_EDGE) / static_cast<double>(longer)
                                    : 1.0;
}

// The detail search on `search`, a width × height image reduced by `scale`, on up to `threads`
// threads; the window in the image's own pixels.
Rect detail_window_in(const Plane& search, double scale, int width, int height, int size, int threads) {
    size = std::max(8, std::min({size, height, width}));
    const AbsSumTable energy(detail::_highpass(search, 1.6, threads), threads);

    const int win = std::max(4, static_cast<int>(round_half_even(static_cast<double>(size) * scale)));
    const int step = std::max(2, win / 3);
    const int y_end = std::max(1, search.height() - win + 1);
    const int x_end = std::max(1, search.width() - win + 1);
    double best = -1.0;
    int best_x = 0;
    int best_y = 0;
    for (int y = 0; y < y_end; y += step) {
        for (int x = 0; x < x_end; x += step) {
            // Strictly greater: ties keep the earliest corner in row-major order.
            if (const double val = energy.square_mean(x, y, win); val > best) {
                best = val;
                best_x = x;
                best_y = y;
            }
        }
    }
    const Rect rect{static_cast<int>(round_half_even(best_x / scale)),
                    static_cast<int>(round_half_even(best_y / scale)), size};
    return rect.clipped(width, height);
}

// A peak index past the middle stands for a negative shift: the correlation wraps around.
int signed_shift(int peak, int n) {
    return peak > n / 2 ? peak - n : peak;
}

} // namespace

int choose_window_size(const Profile& profile, int width, int height) {
    const int edge = std::min(width, height);
    int size =
        std::min(profile.window,
                 static_cast<int>(std::floor(static_cast<double>(edge) * profile.max_window_fraction)));
    size = std::max(profile.min_window, size);
    size = std::min(size, edge);
    if (size % 2 != 0) {
        --size;
    }
    return size;
}

Rect find_detail_window(const Plane& image, int size, int threads) {
    const double scale = search_scale(image.width(), image.height());
    return detail_window_in(scale < 1.0 ? zoom(image, scale, 1) : image, scale, image.width(), image.height(),
                            size, threads);
}

Rect find_disc_window(const Plane& image, int size) {
    if (image.empty()) {
        return find_detail_window(image, size);
    }
    const auto [lo_it, hi_it] = std::minmax_element(image.data(), image.data() + image.size());
    const double lo = static_cast<double>(*lo_it);
    const double hi = static_cast<double>(*hi_it);
    if (hi - lo < 1e-6) {
        return find_detail_window(image, size);
    }
    const double threshold = lo + DISC_THRESHOLD * (hi - lo);

    std::size_t count = 0;
    double row_sum = 0.0;
    double col_sum = 0.0;
    int min_row = image.height();
    int max_row = -1;
    int min_col = image.width();
    int max_col = -1;
    for (int y = 0; y < image.height(); ++y) {
        const float* src = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            if (static_cast<double>(src[x]) > threshold) {
                ++count;
                row_sum += y;
                col_sum += x;
                min_row = std::min(min_row, y);
                max_row = std::max(max_row, y);
                min_col = std::min(min_col, x);
                max_col = std::max(max_col, x);
            }
        }
    }
    if (count < DISC_MIN_PIXELS) {
        return find_detail_window(image, size);
    }
    const double cy = row_sum / static_cast<double>(count);
    const double cx = col_sum / static_cast<double>(count);
    const int diameter = std::max(max_row - min_row, max_col - min_col) + 1;
    int edge = static_cast<int>(
        std::min(static_cast<double>(size), std::max(static_cast<double>(DISC_MIN_WINDOW),
                                                     DISC_WINDOW_SHARE * static_cast<double>(diameter))));
    if (edge % 2 != 0) {
        --edge;
    }
    const double half = static_cast<double>(edge) / 2.0;
    const Rect rect{static_cast<int>(cx - half), static_cast<int>(cy - half), edge};
    return rect.clipped(image.width(), image.height());
}

Rect auto_window(const Plane& image, const Profile& profile, int threads) {
    const int size = choose_window_size(profile, image.width(), image.height());
    if (profile.locate == WindowLocator::Disc) {
        return find_disc_window(image, size);
    }
    return find_detail_window(image, size, threads);
}

Rect auto_window_for_all(const std::vector<Plane>& images, const Profile& profile, int threads) {
    if (images.empty()) {
        throw AnalysisError("Keine Bilddaten für die Fenstersuche.");
    }
    // Only images of the first one's shape average; the window is then independent of load order.
    const Plane& first = images.front();
    std::vector<const float*> usable;
    for (const Plane& image : images) {
        if (image.width() == first.width() && image.height() == first.height()) {
            usable.push_back(image.data());
        }
    }
    if (usable.size() == 1) {
        return auto_window(first, profile, threads);
    }

    const int w = first.width();
    const int h = first.height();
    const double scale = search_scale(w, h);
    if (profile.locate != WindowLocator::Disc && scale < 1.0) {
        // The detail search looks only at the reduced copy, so the mean goes straight into it, one
        // row at a time, and rows that the copy does not read need no mean.
        const Plane search = zoom_linear_from_rows(
            w, h, scale, threads, [&usable, w](int y, float* out) { MeanRows(usable, w).row(y, out); });
        return detail_window_in(search, scale, w, h, choose_window_size(profile, w, h), threads);
    }
    PlaneWriter average(w, h);
    parallel_bands(h, threads, BAND_MIN_ROWS, [&](int begin, int end) {
        MeanRows mean(usable, w);
        for (int y = begin; y < end; ++y) {
            mean.row(y, average.row(y));
        }
    });
    return auto_window(std::move(average).finish(), profile, threads);
}

std::uint64_t window_search_bytes(int width, int height, const Profile& profile) {
    const double scale = search_scale(width, height);
    const auto side = [scale](int n) {
        return static_cast<std::uint64_t>(
            std::max(1.0, std::round(static_cast<double>(std::max(n, 0)) * scale)));
    };
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
    const bool reduced_mean = profile.locate != WindowLocator::Disc && scale < 1.0;
    // The search copy, the blur and the high-pass as floats, the summed-area table in doubles.
    const std::uint64_t search = side(width) * side(height) * (4 * sizeof(float) + sizeof(double));
    return (reduced_mean ? 0 : pixels * sizeof(float)) + search;
}

ShiftMeter::ShiftMeter(const Plane& reference) : rows_(reference.height()), cols_(reference.width()) {
    if (std::min(rows_, cols_) >= SHIFT_MIN_EDGE) {
        row_taper_ = hann_window(rows_);
        col_taper_ = hann_window(cols_);
        reference_ = rfft2(tapered(reference, row_taper_, col_taper_), rows_, cols_);
    }
}

Shift ShiftMeter::measure(const Plane& target) const {
    if (target.height() != rows_ || target.width() != cols_ || reference_.empty()) {
        return {};
    }
    const ComplexGrid b = rfft2(tapered(target, row_taper_, col_taper_), rows_, cols_);

    // Normalised cross-power: only the phase counts, so differently stretched stacks still match.
    ComplexGrid cross(reference_.size());
    for (std::size_t i = 0; i < reference_.size(); ++i) {
        const std::complex<double> c = reference_[i] * std::conj(b[i]);
        const double magnitude = std::abs(c);
        cross[i] = magnitude > CROSS_POWER_FLOOR ? c / magnitude : std::complex<double>{};
    }
    const std::vector<double> correlation = irfft2(cross, rows_, cols_);

    std::size_t peak = 0;
    double background = 0.0;
    for (std::size_t i = 0; i < correlation.size(); ++i) {
        if (correlation[i] > correlation[peak]) {
            peak = i;
        }
        background += std::abs(correlation[i]);
    }
    background /= static_cast<double>(correlation.size());

    Shift shift;
    shift.dy = signed_shift(static_cast<int>(peak / static_cast<std::size_t>(cols_)), rows_);
    shift.dx = signed_shift(static_cast<int>(peak % static_cast<std::size_t>(cols_)), cols_);
    if (background > 0.0) {
        shift.quality = std::min(1.0, correlation[peak] / (SHIFT_PEAK_RATIO * background));
    }
    return shift;
}

Shift measure_shift(const Plane& reference, const Plane& target) {
    return ShiftMeter(reference).measure(target);
}

WindowAligner::WindowAligner(const Plane& reference, const Rect& rect, std::optional<int> max_shift)
    : rect_(rect), limit_(max_shift.value_or(std::max(8, rect.size / 4))), meter_(crop(reference, rect)) {}

Aligned WindowAligner::align(const Plane& target) const {
    const Aligned unmoved{rect_};
    const Shift shift = meter_.measure(crop(target, rect_));
    if (shift.quality < SHIFT_MIN_QUALITY || std::abs(shift.dx) > limit_ || std::abs(shift.dy) > limit_) {
        return unmoved;
    }
    if (shift.dx == 0 && shift.dy == 0) {
        return unmoved;
    }
    const Rect moved =
        Rect{rect_.x - shift.dx, rect_.y - shift.dy, rect_.size}.clipped(target.width(), target.height());
    // The border may have stopped the window short of the measured shift.
    return {moved, rect_.x - moved.x, rect_.y - moved.y};
}

Aligned align_window(const Plane& reference, const Plane& target, const Rect& rect,
                     std::optional<int> max_shift) {
    return WindowAligner(reference, rect, max_shift).align(target);
}

Plane crop(const Plane& plane, const Rect& rect) {
    // The intersection of window and plane; a window partly outside keeps only its inside part.
    const int x0 = std::clamp(rect.x, 0, plane.width());
    const int y0 = std::clamp(rect.y, 0, plane.height());
    const long long x_end =
        std::clamp<long long>(static_cast<long long>(rect.x) + rect.size, x0, plane.width());
    const long long y_end =
        std::clamp<long long>(static_cast<long long>(rect.y) + rect.size, y0, plane.height());
    const int w = static_cast<int>(x_end) - x0;
    const int h = static_cast<int>(y_end) - y0;
    PlaneWriter out(w, h);
    for (int y = 0; y < h; ++y) {
        std::copy_n(plane.row(y0 + y) + x0, w, out.row(y));
    }
    return std::move(out).finish();
}

} // namespace keenstack
