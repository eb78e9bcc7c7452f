// SPDX-License-Identifier: MIT
#include "analysis/quality.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "i18n/i18n.h"

namespace keenstack {

namespace {

// The lamps from the best to the worst.
constexpr std::array<Lamp, 4> ORDER{Lamp::Ok, Lamp::Mid, Lamp::Low, Lamp::Bad};

struct LampLabel {
    Lamp lamp;
    const char* key;
};

// The grade label of each lamp.
constexpr std::array<LampLabel, 4> LABELS{{
    {Lamp::Ok, "quality.good"},
    {Lamp::Mid, "quality.medium"},
    {Lamp::Low, "quality.weak"},
    {Lamp::Bad, "quality.very_weak"},
}};

// More than the aperture can deliver; above this the optics entries or heavy sharpening are suspect.
constexpr double IMPOSSIBLE_SHARE = 110.0;

// MTF50 in cycles per pixel, for images without optics data. The sharpness alone never makes
// such an image "bad"; only a low SNR can.
constexpr std::array<QualityBand, 4> MTF50_BANDS{{
    {0.3, Lamp::Ok, "quality.sharp_near_pixel"},
    {0.12, Lamp::Ok, "quality.sharp_normal"},
    {0.07, Lamp::Mid, "quality.sharp_early"},
    {0.0, Lamp::Low, "quality.sharp_little"},
}};

// Whole numbers in the texts: the binary value to no decimals, ties to even, the same in every
// language since there is no separator.
QString whole(double value) {
    std::array<char, 400> buffer{}; // room for the 309 digits of the largest double
    const auto printed =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0);
    return QString::fromLatin1(buffer.data(), printed.ptr - buffer.data());
}

QString label_of(Lamp lamp) {
    for (const LampLabel& entry : LABELS) {
        if (lamp == entry.lamp) {
            return t(entry.key);
        }
    }
    return QString();
}

std::size_t order_of(Lamp lamp) {
    const auto found = std::find(ORDER.begin(), ORDER.end(), lamp);
    return static_cast<std::size_t>(found - ORDER.begin());
}

bool present(const std::optional<double>& value) {
    return value.has_value() && *value != 0.0;
}

Quality with_optics(const Metrics& m, const QualityBand& noise) {
    const double percent = *m.optimum_percent;
    const double raw = present(m.optimum_raw) ? *m.optimum_raw : percent;
    const QualityBand& share = detail::_band(percent, OPTIMUM_BANDS);

    Quality quality;
    quality.lamp = detail::_worse(share.lamp, noise.lamp);
    quality.label = percent >= 85.0 && m.snr >= 35.0 ? t("quality.very_good") : label_of(quality.lamp);
    quality.text = t("quality.with_optics", {{"head", t(share.key)},
                                             {"percent", whole(percent)},
                                             {"arcsec", num(m.effective_arcsec, 2)},
                                             {"noise", t(noise.key)},
                                             {"snr", whole(m.snr)}});
    if (raw > IMPOSSIBLE_SHARE) {
        quality.text += t("quality.impossible", {{"raw", whole(raw)}});
        quality.lamp = detail::_worse(quality.lamp, Lamp::Mid);
        quality.label = quality.lamp == Lamp::Mid ? t("quality.unclear") : label_of(quality.lamp);
        quality.confident = false;
    }
    return quality;
}

Quality without_optics(const Metrics& m, const QualityBand& noise) {
    const QualityBand& sharpness = detail::_band(m.mtf50, MTF50_BANDS);
    Quality quality;
    quality.lamp = detail::_worse(sharpness.lamp, noise.lamp);
    quality.label = label_of(quality.lamp);
    quality.text = t("quality.without_optics",
                     {{"sharp", t(sharpness.key)}, {"noise", t(noise.key)}, {"snr", whole(m.snr)}});
    quality.confident = false;
    return quality;
}

} // namespace

namespace detail {

const QualityBand& _band(double value, std::span<const QualityBand> bands) {
    for (const QualityBand& band : bands) {
        if (band.lowest <= value) {
            return band;
        }
    }
    return bands.back();
}

Lamp _worse(Lamp a, Lamp b) {
    return order_of(a) >= order_of(b) ? a : b;
}

} // namespace detail

Quality assess(const Metrics& m) {
    const QualityBand& noise = detail::_band(m.snr, SNR_BANDS);
    if (m.sharpness_is_relative) {
        // A planet's disc gives no absolute sharpness, so the grade is the noise alone.
        Quality quality;
        quality.lamp = noise.lamp;
        quality.label = label_of(quality.lamp);
        quality.text = t("quality.relative_only", {{"noise", t(noise.key)}, {"snr", whole(m.snr)}});
        quality.confident = false;
        return quality;
    }
    if (present(m.optimum_percent) && present(m.effective_arcsec)) {
        return with_optics(m, noise);
    }
    return without_optics(m, noise);
}

QString assess_all(std::vector<Metrics>& metrics) {
    for (Metrics& m : metrics) {
        Quality quality = assess(m);
        m.quality_lamp = quality.lamp;
        m.quality_label = std::move(quality.label);
        m.quality_text = std::move(quality.text);
        m.quality_confident = quality.confident;
    }
    if (metrics.size() < 2) {
        return QString();
    }
    // The winner of a run of poor versions is only the best of them; the note says so.
    const auto none_better_than = [&](Lamp lamp) {
        const std::size_t limit = order_of(lamp);
        return std::all_of(metrics.begin(), metrics.end(),
                           [&](const Metrics& m) { return order_of(m.quality_lamp) >= limit; });
    };
    if (none_better_than(Lamp::Low)) {
        return t("quality.all_weak");
    }
    if (none_better_than(Lamp::Mid)) {
        return t("quality.all_mediocre");
    }
    return QString();
}

} // namespace keenstack
