// SPDX-License-Identifier: MIT
#pragma once

// Noise, tone and optics measures of one image, and the optics the user gives.

#include <cstddef>
#include <optional>
#include <vector>

#include <QString>

#include "analysis/core/lamp.h"
#include "analysis/core/plane.h"

namespace keenstack {

/// A sampling judgement: short label, explanatory sentence, lamp (Ok, Mid or Low).
struct SamplingVerdict {
    QString label;
    QString text;
    Lamp lamp = Lamp::Mid;
    bool operator==(const SamplingVerdict&) const = default;
};

double measure_noise(const Plane& patch);
double background_level(const Plane& image);
double sampling_arcsec(double pixel_um, double focal_mm);
double dawes_limit(double aperture_mm);

/// The three optics values as a user gives them: pixel size µm, focal length mm, aperture mm.
struct Optics {
    std::optional<double> pixel_um;
    std::optional<double> focal_mm;
    std::optional<double> aperture_mm;
    bool operator==(const Optics&) const = default;
};

enum class OpticsValue { pixel, focal, aperture };
/// The optics value (each positive where given) that makes the sampling or the Dawes limit no
/// finite positive number; absent when all can be used. A sampling beyond reason is put down to
/// the pixel size when that alone overflows, else to the focal length.
std::optional<OpticsValue> unusable_optics(const Optics& optics);

/// `optics` without every value that unusable_optics names, so that what is left gives a finite
/// positive sampling and Dawes limit wherever it gives one at all.
Optics usable_optics(Optics optics);
SamplingVerdict sampling_verdict(double arcsec_per_pixel, std::optional<double> dawes_arcsec = std::nullopt);

namespace detail {

/// The tile statistics of background_level gathered one row at a time, top to bottom, so that a
/// plane can be measured while it is being built; background_level itself feeds it a plane's rows.
class BackgroundTiles {
public:
    BackgroundTiles(int width, int height);

    /// The next row, `width` samples. Rows below the last whole band of tiles are ignored.
    void push(const float* row);
    /// background_level of the rows pushed. Throws std::logic_error while whole tiles miss rows.
    double level() const;

private:
    // Sums of one tile taken around its first sample: shifted sums keep the single pass free of
    // the cancellation that plain sums of squares suffer on bright tiles.
    struct TileSums {
        double shift = 0.0;
        double sum = 0.0;
        double sum_sq = 0.0;
    };

    /// Adds `row` to the LANES tiles from tile `first` on.
    template <std::size_t LANES> void add_row(const float* row, std::size_t first);

    int tile_ = 0;
    int tiles_across_ = 0;
    int measured_rows_ = 0; ///< rows covered by whole tiles
    int pushed_ = 0;
    std::vector<TileSums> band_; ///< the tiles of the band being pushed
    std::vector<double> means_;
    std::vector<double> deviations_;
};

double _snr_db(const Plane& patch, double noise);
/// _snr_db of a patch whose population standard deviation is `signal`.
double _snr_db(double signal, double noise);
double _tonal_range(const Plane& patch);
} // namespace detail

} // namespace keenstack
