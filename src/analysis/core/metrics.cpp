// SPDX-License-Identifier: MIT
#include "analysis/core/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>
#include <span>

#include "analysis/core/fft.h"
#include "analysis/core/filters.h"
#include "analysis/core/measures.h"
#include "analysis/core/numeric.h"
#include "analysis/core/psd.h"
#include "analysis/core/tiff_reader.h"
#include "analysis/core/window.h"
#include "i18n/i18n.h"

namespace keenstack {

namespace {

// Fewer pixels than an 8 × 8 window tell nothing.
constexpr std::size_t MIN_PATCH_PIXELS = 64;
// Shorter spectra (windows below 18 px) hold too few frequencies to tell sharpness by.
constexpr std::size_t MIN_SPECTRUM_ENTRIES = 8;
// Widths and heights may differ by this much between stacks of one recording (crop rounding).
constexpr int SIZE_TOLERANCE_PX = 2;
// Larger relative deviations of the mean level from the run's median suggest other stretching.
constexpr double BRIGHTNESS_TOLERANCE = 0.35;
// A warning lists at most this many file names.
constexpr qsizetype LISTED_NAMES = 3;

std::span<const float> values_of(const Plane& plane) {
    return {plane.data(), plane.size()};
}

// The first few names, escaped, joined by ", "; the caller marks what was left out.
QString listed_names(const QStringList& names) {
    QStringList shown;
    for (qsizetype i = 0; i < std::min(names.size(), LISTED_NAMES); ++i) {
        shown.append(escape_markup(names[i]));
    }
    return shown.join(QStringLiteral(", "));
}

std::optional<QString> size_warning(const std::vector<LoadedImage>& images) {
    const auto [min_w, max_w] = std::minmax_element(
        images.begin(), images.end(), [](const auto& a, const auto& b) { return a.width() < b.width(); });
    const auto [min_h, max_h] = std::minmax_element(
        images.begin(), images.end(), [](const auto& a, const auto& b) { return a.height() < b.height(); });
    if (max_w->width() - min_w->width() <= SIZE_TOLERANCE_PX &&
        max_h->height() - min_h->height() <= SIZE_TOLERANCE_PX) {
        return std::nullopt;
    }
    QStringList affected;
    for (const LoadedImage& image : images) {
        if (image.width() != min_w->width()) {
            affected.append(image.name);
        }
    }
    QString names = listed_names(affected);
    if (affected.size() > LISTED_NAMES) {
        names += QStringLiteral("…");
    }
    return t(QStringLiteral("warn.sizes"), {{QStringLiteral("min_w"), min_w->width()},
                                            {QStringLiteral("min_h"), min_h->height()},
                                            {QStringLiteral("max_w"), max_w->width()},
                                            {QStringLiteral("max_h"), max_h->height()},
                                            {QStringLiteral("names"), names}});
}

std::optional<QString> brightness_warning(const std::vector<LoadedImage>& images) {
    std::vector<double> levels;
    levels.reserve(images.size());
    for (const LoadedImage& image : images) {
        levels.push_back(image.mean_level);
    }
    const double ref = median(levels);
    if (ref <= 1e-6) {
        return std::nullopt;
    }
    double largest = 0.0;
    for (double level : levels) {
        largest = std::max(largest, std::abs(level - ref) / ref);
    }
    if (largest <= BRIGHTNESS_TOLERANCE) {
        return std::nullopt;
    }
    return t(QStringLiteral("warn.brightness"));
}

std::optional<QString> drizzle_warning(const std::vector<LoadedImage>& images) {
    QStringList drizzled;
    std::set<QString> factors; // distinct, sorted as texts
    for (const LoadedImage& image : images) {
        if (image.drizzle_factor > 1.0) {
            drizzled.append(image.name);
            // The shortest general form: 1.5 → "1.5" ("1,5" in German), 2.0 → "2".
            factors.insert(num_general(image.drizzle_factor) + QStringLiteral("×"));
        }
    }
    if (drizzled.isEmpty()) {
        return std::nullopt;
    }
    QString names = listed_names(drizzled);
    if (drizzled.size() > LISTED_NAMES) {
        names += QStringLiteral(" (+%1)").arg(drizzled.size() - LISTED_NAMES);
    }
    const QStringList factor_texts(factors.begin(), factors.end());
    return t(QStringLiteral("warn.drizzle"),
             {{QStringLiteral("factors"), factor_texts.join(QStringLiteral(", "))},
              {QStringLiteral("names"), names}});
}

} // namespace

std::vector<std::pair<QString, double>> Metrics::raw_values() const {
    return {{QStringLiteral("mtf50"), mtf50},
            {QStringLiteral("detail_energy"), detail_energy},
            {QStringLiteral("local_sharpness"), local_sharpness},
            {QStringLiteral("snr"), snr},
            {QStringLiteral("noise_floor"), noise_floor},
            {QStringLiteral("contrast"), contrast},
            {QStringLiteral("tonal_range"), tonal_range}};
}

void apply_optics(Metrics& metrics, const Optics& optics) {
    metrics.sampling_arcsec.reset();
    metrics.effective_arcsec.reset();
    metrics.dawes_arcsec.reset();
    metrics.optimum_raw.reset();
    metrics.optimum_percent.reset();
    const double pixel = optics.pixel_um.value_or(0.0);
    const double focal = optics.focal_mm.value_or(0.0);
    if (pixel <= 0.0 || focal <= 0.0) {
        return;
    }
    const double sampling = sampling_arcsec(pixel, focal);
    metrics.sampling_arcsec = sampling;
    // A relative sharpness replaces MTF50, so no resolution can be derived from it.
    if (metrics.mtf50 > 0.0 && !metrics.sharpness_is_relative) {
        metrics.effective_arcsec = sampling / metrics.mtf50 / 2.0;
    }
    const double aperture = optics.aperture_mm.value_or(0.0);
    if (aperture <= 0.0) {
        return;
    }
    const double dawes = dawes_limit(aperture);
    metrics.dawes_arcsec = dawes;
    if (metrics.effective_arcsec && *metrics.effective_arcsec > 0.0) {
        const double raw = 100.0 * dawes / *metrics.effective_arcsec;
        metrics.optimum_raw = raw;
        metrics.optimum_percent = std::min(100.0, raw);
    }
}

Metrics analyze(const LoadedImage& image, const Profile& profile, std::optional<Rect> rect,
                const Optics& optics, std::optional<double> as3_quality) {
    const Plane& plane = image.data;
    if (plane.empty()) {
        throw AnalysisError("Interner Fehler: Bilddaten sind nicht 2D.");
    }
    const Rect window = (rect ? *rect : auto_window(plane, profile)).clipped(plane.width(), plane.height());
    const Plane patch = crop(plane, window);
    if (patch.size() < MIN_PATCH_PIXELS) {
        throw AnalysisError("Auswertefenster liegt außerhalb des Bildes.");
    }
    RadialSpectrum spectrum = radial_psd(patch);
    if (spectrum.psd.size() < MIN_SPECTRUM_ENTRIES) {
        throw AnalysisError("Auswertefenster ist zu klein für ein Spektrum.");
    }
    const double floor = spectral_floor(spectrum.psd);
    const std::vector<double> clean = signal_psd(spectrum.psd, floor);
    const int bins = static_cast<int>(spectrum.psd.size());
    const int lo = scale_band(profile.detail_band.first, bins);
    const int hi = scale_band(profile.detail_band.second, bins);
    double detail_energy = 0.0;
    for (int i = lo; i < hi; ++i) {
        detail_energy += clean[static_cast<std::size_t>(i)];
    }
    const double noise = measure_noise(patch);

    Metrics m;
    m.name = image.name;
    m.path = image.path;
    // One whitened curve serves both the MTF50 and the chart.
    std::vector<double> curve = whitened_curve(spectrum.psd, spectrum.freq, floor);
    m.mtf50 = mtf50_from_curve(curve, spectrum.freq);
    m.detail_energy = detail_energy;
    m.local_sharpness = population_std(values_of(detail::_highpass(patch, 1.6)));
    m.contrast = population_std(values_of(patch));
    m.snr = detail::_snr_db(m.contrast, noise); // the signal is the patch's deviation, its contrast
    m.noise_floor = noise;
    m.tonal_range = detail::_tonal_range(patch);
    m.noise_plateau_bin = noise_plateau_bin(spectrum.psd, floor);
    m.background_noise = image.background_level ? *image.background_level : background_level(plane);
    m.mtf_curve = std::move(curve);
    m.psd = std::move(spectrum.psd);
    m.psd_bins = std::move(spectrum.freq);
    m.rect = window;
    m.window_size = window.size;
    m.crop = patch; // planes are immutable, so sharing the patch is as good as a copy
    m.drizzle_factor = image.drizzle_factor;
    m.drizzle_source = image.drizzle_source;
    m.raw_width = image.raw_shape.second;
    m.raw_height = image.raw_shape.first;
    m.native_width = plane.width();
    m.native_height = plane.height();
    m.channels = image.channels;
    m.bit_depth = image.bit_depth;
    m.mean_level = image.mean_level;
    m.as3_quality = as3_quality;
    apply_optics(m, optics);
    return m;
}

MeasuringMemory measuring_memory(int window_size) {
    const auto side = static_cast<std::uint64_t>(std::max(window_size, 0));
    const std::uint64_t plane = plane_bytes(side * side);
    const std::uint64_t real = side * side * sizeof(double);
    const std::uint64_t half = side * static_cast<std::uint64_t>(half_columns(window_size)) * 16;
    MeasuringMemory memory;
    // The reference's half spectrum and its two tapers.
    memory.shared = half + 2 * side * sizeof(double);
    // The alignment takes the most: the target's crop, its half spectrum, the cross-power and the
    // correlation, beside the transform scratch that the thread keeps. Measuring takes less: a
    // crop, its tapered copy and spectrum, or the high-pass and noise planes of the crop.
    memory.per_thread = (real + half) + plane + 2 * half + real;
    // The crop, and the spectrum, frequencies and sharpness curve of side / 2 entries each.
    memory.kept = plane + 3 * (side / 2) * sizeof(double);
    return memory;
}

AnalysisError too_large_to_measure(const LoadedImage& image) {
    return AnalysisError(QStringLiteral("Bild konnte nicht gemessen werden (%1).")
                             .arg(detail::too_large(static_cast<std::uint64_t>(image.width()),
                                                    static_cast<std::uint64_t>(image.height()))));
}

QStringList session_warnings(const std::vector<LoadedImage>& images) {
    QStringList warnings;
    if (images.size() < 2) {
        return warnings;
    }
    for (const auto& warning : {size_warning(images), brightness_warning(images), drizzle_warning(images)}) {
        if (warning) {
            warnings.append(*warning);
        }
    }
    return warnings;
}

} // namespace keenstack
