// SPDX-License-Identifier: MIT
#include "analysis/core/measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <vector>

#include "analysis/core/filters.h"
#include "analysis/core/numeric.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

// Immerkær's kernel: cancels gradients, its response to white noise of σ has deviation 6σ.
constexpr Kernel3 NOISE_KERNEL{{{1.0, -2.0, 1.0}, {-2.0, 4.0, -2.0}, {1.0, -2.0, 1.0}}};
// Median of |response| for white Gaussian noise: 0.6745 · 6σ.
constexpr double NOISE_NORM = 4.047;
// Below this many pixels the 3 × 3 response has too few samples for a stable median.
constexpr std::size_t NOISE_MIN_PIXELS = 64;
constexpr double NOISE_FALLBACK_SIGMA = 2.0;
// The kernel's response at the border sees mirrored samples, which are not independent noise.
constexpr int NOISE_MARGIN = 2;
constexpr int NOISE_MARGIN_MIN_SIDE = 8;

constexpr int BACKGROUND_MIN_TILE = 16;
constexpr int BACKGROUND_MAX_TILE = 64;
constexpr double BACKGROUND_DARK_QUANTILE = 0.2;
constexpr double BACKGROUND_PERCENTILE = 10.0;

constexpr double ARCSEC_PER_MILLIRADIAN = 206.265; // pixel µm over focal length mm is in milliradians
constexpr double DAWES_CONSTANT = 116.0;           // arcseconds · mm
// Pixels per smallest resolvable detail: below 1.6 detail is lost, above 4 the image is
// magnified beyond the optics.
constexpr double PPD_COARSE = 1.6;
constexpr double PPD_FINE = 4.0;
// Without an aperture, fixed limits in arcseconds per pixel for Sun, Moon and planets.
constexpr double ARCSEC_COARSE = 1.0;
constexpr double ARCSEC_FINE = 0.15;

std::span<const float> values_of(const Plane& plane) {
    return {plane.data(), plane.size()};
}

// Tiles whose sums are accumulated side by side. Each tile still adds its samples in storage
// order, but the tiles' additions need not wait for each other.
constexpr std::size_t BACKGROUND_LANES = 4;

} // namespace

double measure_noise(const Plane& patch) {
    if (patch.size() < NOISE_MIN_PIXELS) {
        return population_std(values_of(detail::_highpass(patch, NOISE_FALLBACK_SIGMA)));
    }
    const int w = patch.width();
    const int h = patch.height();
    std::vector<double> response = convolve3x3(patch, NOISE_KERNEL);
    const int margin = w > NOISE_MARGIN_MIN_SIDE && h > NOISE_MARGIN_MIN_SIDE ? NOISE_MARGIN : 0;
    // The magnitudes of the part used, moved to the front of the response: no second array.
    std::size_t kept = 0;
    for (int y = margin; y < h - margin; ++y) {
        const double* row = response.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = margin; x < w - margin; ++x) {
            response[kept++] = std::abs(row[x]);
        }
    }
    response.resize(kept);
    return median(std::move(response)) / NOISE_NORM;
}

double background_level(const Plane& image) {
    detail::BackgroundTiles tiles(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        tiles.push(image.row(y));
    }
    return tiles.level();
}

double sampling_arcsec(double pixel_um, double focal_mm) {
    // Written so that a missing (NaN) input counts as missing, too.
    if (!(pixel_um > 0.0) || !(focal_mm > 0.0)) {
        return 0.0;
    }
    return ARCSEC_PER_MILLIRADIAN * pixel_um / focal_mm;
}

double dawes_limit(double aperture_mm) {
    if (!(aperture_mm > 0.0)) {
        return 0.0;
    }
    return DAWES_CONSTANT / aperture_mm;
}

std::optional<OpticsValue> unusable_optics(const Optics& optics) {
    const auto usable = [](double value) { return std::isfinite(value) && value > 0.0; };
    const auto& [pixel_um, focal_mm, aperture_mm] = optics;
    if (pixel_um && focal_mm && !usable(sampling_arcsec(*pixel_um, *focal_mm))) {
        return usable(sampling_arcsec(*pixel_um, 1.0)) ? OpticsValue::focal : OpticsValue::pixel;
    }
    if (aperture_mm && !usable(dawes_limit(*aperture_mm))) {
        return OpticsValue::aperture;
    }
    return std::nullopt;
}

Optics usable_optics(Optics optics) {
    while (const std::optional<OpticsValue> unusable = unusable_optics(optics)) {
        (*unusable == OpticsValue::pixel   ? optics.pixel_um
         : *unusable == OpticsValue::focal ? optics.focal_mm
                                           : optics.aperture_mm)
            .reset();
    }
    return optics;
}

SamplingVerdict sampling_verdict(double arcsec_per_pixel, std::optional<double> dawes_arcsec) {
    const double s = arcsec_per_pixel;
    if (!(s > 0.0)) {
        return {QString(), QString(), Lamp::Mid};
    }
    if (dawes_arcsec && *dawes_arcsec > 0.0) {
        const double dawes = *dawes_arcsec;
        const double ppd = dawes / s;
        const QString detail =
            t(QStringLiteral("sampling.detail"),
              {{QStringLiteral("px"), num(ppd, 1)}, {QStringLiteral("dawes"), num(dawes, 2)}});
        const TextArg arg{QStringLiteral("detail"), detail};
        if (ppd < PPD_COARSE) {
            return {t(QStringLiteral("sampling.coarse")), t(QStringLiteral("sampling.coarse_text"), {arg}),
                    Lamp::Low};
        }
        if (ppd > PPD_FINE) {
            return {t(QStringLiteral("sampling.fine")), t(QStringLiteral("sampling.fine_text"), {arg}),
                    Lamp::Mid};
        }
        return {t(QStringLiteral("sampling.good")), t(QStringLiteral("sampling.good_text"), {arg}), Lamp::Ok};
    }
    if (s > ARCSEC_COARSE) {
        return {t(QStringLiteral("sampling.rather_coarse")), t(QStringLiteral("sampling.rather_coarse_text")),
                Lamp::Low};
    }
    if (s < ARCSEC_FINE) {
        return {t(QStringLiteral("sampling.rather_fine")), t(QStringLiteral("sampling.rather_fine_text")),
                Lamp::Mid};
    }
    return {t(QStringLiteral("sampling.good")), t(QStringLiteral("sampling.plain_good_text")), Lamp::Ok};
}

namespace detail {

BackgroundTiles::BackgroundTiles(int width, int height) {
    tile_ = std::max(BACKGROUND_MIN_TILE, std::min(BACKGROUND_MAX_TILE, std::min(width, height) / 8));
    if (height < 3 * tile_ || width < 3 * tile_) {
        return;
    }
    // Whole tiles from the top-left corner; the rest at the bottom and the right is left out.
    tiles_across_ = width / tile_;
    measured_rows_ = height / tile_ * tile_;
    band_.resize(static_cast<std::size_t>(tiles_across_));
    const std::size_t tiles =
        static_cast<std::size_t>(tiles_across_) * static_cast<std::size_t>(height / tile_);
    means_.reserve(tiles);
    deviations_.reserve(tiles);
}

template <std::size_t LANES> void BackgroundTiles::add_row(const float* row, std::size_t first) {
    std::array<double, LANES> shift{};
    std::array<double, LANES> sum{};
    std::array<double, LANES> sum_sq{};
    for (std::size_t k = 0; k < LANES; ++k) {
        shift[k] = band_[first + k].shift;
        sum[k] = band_[first + k].sum;
        sum_sq[k] = band_[first + k].sum_sq;
    }
    const auto tile = static_cast<std::size_t>(tile_);
    const float* start = row + first * tile;
    for (std::size_t x = 0; x < tile; ++x) {
        for (std::size_t k = 0; k < LANES; ++k) {
            const double d = static_cast<double>(start[k * tile + x]) - shift[k];
            sum[k] += d;
            sum_sq[k] += d * d;
        }
    }
    for (std::size_t k = 0; k < LANES; ++k) {
        band_[first + k].sum = sum[k];
        band_[first + k].sum_sq = sum_sq[k];
    }
}

void BackgroundTiles::push(const float* row) {
    const int y = pushed_++;
    if (y >= measured_rows_) {
        return;
    }
    const int in_tile = y % tile_;
    if (in_tile == 0) {
        for (int tx = 0; tx < tiles_across_; ++tx) {
            band_[static_cast<std::size_t>(tx)] = {static_cast<double>(row[tx * tile_]), 0.0, 0.0};
        }
    }
    const auto across = static_cast<std::size_t>(tiles_across_);
    std::size_t tx = 0;
    for (; tx + BACKGROUND_LANES <= across; tx += BACKGROUND_LANES) {
        add_row<BACKGROUND_LANES>(row, tx);
    }
    for (; tx + 2 <= across; tx += 2) {
        add_row<2>(row, tx);
    }
    for (; tx < across; ++tx) {
        add_row<1>(row, tx);
    }
    if (in_tile == tile_ - 1) {
        const double count = static_cast<double>(tile_) * static_cast<double>(tile_);
        for (const TileSums& sums : band_) {
            const double mean_offset = sums.sum / count;
            means_.push_back(sums.shift + mean_offset);
            deviations_.push_back(std::sqrt(std::max(sums.sum_sq / count - mean_offset * mean_offset, 0.0)));
        }
    }
}

double BackgroundTiles::level() const {
    if (pushed_ < measured_rows_) {
        throw std::logic_error("rows missing");
    }
    const double q = quantile(means_, BACKGROUND_DARK_QUANTILE);
    std::vector<double> dark;
    for (std::size_t i = 0; i < means_.size(); ++i) {
        if (means_[i] <= q) {
            dark.push_back(deviations_[i]);
        }
    }
    return dark.empty() ? 0.0 : percentile(std::move(dark), BACKGROUND_PERCENTILE);
}

double _snr_db(const Plane& patch, double noise) {
    return _snr_db(population_std(values_of(patch)), noise);
}

double _snr_db(double signal, double noise) {
    if (signal <= 1e-12) {
        return 0.0;
    }
    return 20.0 * std::log10(signal / std::max(noise, 1e-9));
}

double _tonal_range(const Plane& patch) {
    const std::vector<double> p = quantiles(values_of(patch), std::array{0.01, 0.99});
    return std::clamp(p[1] - p[0], 0.0, 1.0);
}

} // namespace detail

} // namespace keenstack
