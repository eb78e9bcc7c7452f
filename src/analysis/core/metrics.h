// SPDX-License-Identifier: MIT
#pragma once

// The record of one measured image and the measuring of one image (analyze).

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "analysis/core/image.h"
#include "analysis/core/lamp.h"
#include "analysis/core/measures.h"
#include "analysis/core/plane.h"
#include "analysis/core/profile.h"

namespace keenstack {

/// One measured image. `analyze` fills the measures; the run and the evaluation add the rest.
/// "Native" is the pixel grid after any drizzle reduction.
struct Metrics {
    QString name;
    QString path;
    double mtf50 = 0.0;           ///< cycles per pixel, 0 … 0.5; 0 = not measurable
    double detail_energy = 0.0;   ///< floor-free power summed over the profile's detail band
    double local_sharpness = 0.0; ///< deviation of the window's high-pass (sigma 1.6)
    double snr = 0.0;             ///< dB
    double noise_floor = 0.0;     ///< noise σ of the window, luminance units
    double contrast = 0.0;        ///< deviation of the window's values
    double tonal_range = 0.0;     ///< 99th minus 1st percentile, 0 … 1
    double background_noise = 0.0;
    int noise_plateau_bin = 0; ///< on the 256-bin reference scale; 0 = none
    std::vector<double> psd;
    std::vector<double> psd_bins; ///< cycles per pixel of each psd entry
    std::optional<Rect> rect;     ///< the window measured, clipped to the native image
    int window_size = 0;
    std::optional<Plane> crop; ///< the window's pixels, for thumbnails
    std::pair<int, int> align_shift{0, 0};
    std::vector<double> mtf_curve; ///< whitened sharpness curve over psd_bins; empty = none
    std::optional<double> sharpness_db;
    bool sharpness_is_relative = false;
    std::optional<double> sampling_arcsec;  ///< arcseconds per pixel
    std::optional<double> effective_arcsec; ///< sampling / MTF50 / 2
    std::optional<double> dawes_arcsec;
    std::optional<double> optimum_percent; ///< share of the Dawes limit reached, capped at 100
    std::optional<double> optimum_raw;     ///< the same share uncapped
    double drizzle_factor = 1.0;
    QString drizzle_source;
    int raw_width = 0;
    int raw_height = 0;
    int native_width = 0;
    int native_height = 0;
    int channels = 1;
    int bit_depth = 16;
    double mean_level = 0.0;
    std::optional<double> as3_quality;
    QString as3_path;
    bool as3_manual = false;
    double score = 0.0; ///< points within the run, 0 … 100
    int rank = 0;       ///< 1 = best; 0 = not ranked
    bool score_valid = true;
    Lamp lamp = Lamp::Mid;
    QString verdict;
    QString verdict_long;
    bool is_winner = false;
    Lamp quality_lamp = Lamp::Mid;
    QString quality_label;
    QString quality_text;
    bool quality_confident = false;

    /// The seven raw measures by name, in the order mtf50, detail_energy, local_sharpness, snr,
    /// noise_floor, contrast, tonal_range.
    std::vector<std::pair<QString, double>> raw_values() const;
};

/// Measures one image inside `rect` (or the profile's automatic window), clipped to the image.
/// The optics values are used only when positive. Throws AnalysisError for an unusable window.
Metrics analyze(const LoadedImage& image, const Profile& profile, std::optional<Rect> rect,
                const Optics& optics, std::optional<double> as3_quality);

/// What measuring takes besides the images themselves, at a window of `window_size` px. The run
/// reserves it before it loads anything, so that loading cannot leave measuring without memory.
struct MeasuringMemory {
    std::uint64_t shared = 0;     ///< held by the run while it measures: the alignment reference
    std::uint64_t per_thread = 0; ///< the most one thread takes to align and measure an image
    std::uint64_t kept = 0;       ///< what each measured record keeps: its crop and curves
};

/// The run's one account of the scratch that aligning and analyzing an image take.
MeasuringMemory measuring_memory(int window_size);

/// The message for an image that found too little memory to be measured, with its size.
AnalysisError too_large_to_measure(const LoadedImage& image);

/// Rich-text warnings when a run's images (in load order) hardly come from one recording:
/// sizes, brightness, drizzle, in this order. Empty for fewer than two images.
QStringList session_warnings(const std::vector<LoadedImage>& images);

/// Sets the five optics fields (sampling, effective resolution, Dawes limit, optimum share) from
/// the measured MTF50; a missing or non-positive input leaves the fields that depend on it absent.
/// The other fields stay as they are, so new optics need no new measurement.
void apply_optics(Metrics& metrics, const Optics& optics);

} // namespace keenstack
