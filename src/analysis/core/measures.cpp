// SPDX-License-Identifier: MIT
#include "analysis/core/measures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "analysis/core/numeric.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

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

// Per-tile sums of one band of tiles, taken around the tile's first sample: shifted sums keep
// the single pass free of the cancellation that plain sums of squares suffer on bright tiles.
struct TileSums {
    double shift = 0.0;
    double sum = 0.0;
    double sum_sq = 0.0;
};

} // namespace

double measure_noise(const Plane& patch) {
    if (patch.size() < NOISE_MIN_PIXELS) {
        return population_std(values_of(detail::_highpass(patch, NOISE_FALLBACK_SIGMA)));
    }
    const int w = patch.width();
    const int h = patch.height();
    const std::vector<double> response = convolve3x3(patch, _NOISE_KERNEL);
    const int margin = w > NOISE_MARGIN_MIN_SIDE && h > NOISE_MARGIN_MIN_SIDE ? NOISE_MARGIN : 0;
    std::vector<double> magnitudes;
    magnitudes.reserve(static_cast<std::size_t>(w - 2 * margin) * static_cast<std::size_t>(h - 2 * margin));
    for (int y = margin; y < h - margin; ++y) {
        for (int x = margin; x < w - margin; ++x) {
            magnitudes.push_back(std::abs(response[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                                   static_cast<std::size_t>(x)]));
        }
    }
    return median(std::move(magnitudes)) / _NOISE_NORM;
}

double background_level(const Plane& image) {
    const int rows = image.height();
    const int cols = image.width();
    const int tile = std::max(BACKGROUND_MIN_TILE, std::min(BACKGROUND_MAX_TILE, std::min(rows, cols) / 8));
    if (rows < 3 * tile || cols < 3 * tile) {
        return 0.0;
    }
    // Whole tiles from the top-left corner; the rest at the bottom and the right is left out.
    const int ny = rows / tile;
    const int nx = cols / tile;
    const double count = static_cast<double>(tile) * static_cast<double>(tile);
    std::vector<double> means;
    std::vector<double> deviations;
    means.reserve(static_cast<std::size_t>(ny) * static_cast<std::size_t>(nx));
    deviations.reserve(means.capacity());
    // One pass in storage order over a plane that may be 4000 × 3000: each band of tile rows is
    // read row by row, every row feeding the sums of the tiles it crosses.
    std::vector<TileSums> band(static_cast<std::size_t>(nx));
    for (int ty = 0; ty < ny; ++ty) {
        for (int tx = 0; tx < nx; ++tx) {
            band[static_cast<std::size_t>(tx)] = {static_cast<double>(image(tx * tile, ty * tile)), 0.0, 0.0};
        }
        for (int y = ty * tile; y < (ty + 1) * tile; ++y) {
            const float* row = image.row(y);
            for (int tx = 0; tx < nx; ++tx) {
                TileSums& sums = band[static_cast<std::size_t>(tx)];
                for (int x = tx * tile; x < (tx + 1) * tile; ++x) {
                    const double d = static_cast<double>(row[x]) - sums.shift;
                    sums.sum += d;
                    sums.sum_sq += d * d;
                }
            }
        }
        for (const TileSums& sums : band) {
            const double mean_offset = sums.sum / count;
            means.push_back(sums.shift + mean_offset);
            deviations.push_back(std::sqrt(std::max(sums.sum_sq / count - mean_offset * mean_offset, 0.0)));
        }
    }

    const double q = quantile(means, BACKGROUND_DARK_QUANTILE);
    std::vector<double> dark;
    for (std::size_t i = 0; i < means.size(); ++i) {
        if (means[i] <= q) {
            dark.push_back(deviations[i]);
        }
    }
    return dark.empty() ? 0.0 : percentile(std::move(dark), BACKGROUND_PERCENTILE);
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

SamplingVerdict sampling_verdict(double arcsec_per_pixel, std::optional<double> dawes_arcsec) {
    const double s = arcsec_per_pixel;
    if (!(s > 0.0)) {
        return {QString(), QString(), QStringLiteral("mid")};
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
                    QStringLiteral("low")};
        }
        if (ppd > PPD_FINE) {
            return {t(QStringLiteral("sampling.fine")), t(QStringLiteral("sampling.fine_text"), {arg}),
                    QStringLiteral("mid")};
        }
        return {t(QStringLiteral("sampling.good")), t(QStringLiteral("sampling.good_text"), {arg}),
                QStringLiteral("ok")};
    }
    if (s > ARCSEC_COARSE) {
        return {t(QStringLiteral("sampling.rather_coarse")), t(QStringLiteral("sampling.rather_coarse_text")),
                QStringLiteral("low")};
    }
    if (s < ARCSEC_FINE) {
        return {t(QStringLiteral("sampling.rather_fine")), t(QStringLiteral("sampling.rather_fine_text")),
                QStringLiteral("mid")};
    }
    return {t(QStringLiteral("sampling.good")), t(QStringLiteral("sampling.plain_good_text")),
            QStringLiteral("ok")};
}

namespace detail {

double _snr_db(const Plane& patch, double noise) {
    const double signal = population_std(values_of(patch));
    if (signal <= 1e-12) {
        return 0.0;
    }
    return 20.0 * std::log10(signal / std::max(noise, 1e-9));
}

double _tonal_range(const Plane& patch) {
    std::vector<double> values(patch.data(), patch.data() + patch.size());
    const double p1 = percentile(values, 1.0);
    const double p99 = percentile(std::move(values), 99.0);
    return std::clamp(p99 - p1, 0.0, 1.0);
}

} // namespace detail

} // namespace keenstack
